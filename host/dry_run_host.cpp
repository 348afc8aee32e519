#include "host/dry_run_host.h"

#include <algorithm>
#include <cstring>

#include "host/forwarding_directory.h"
#include "host/forwarding_file.h"
#include "host/own_file_names.h"

namespace molven::host {
namespace {

/// A range written to a disk file, kept over its bytes: `bytes`, or `length` zeros when empty.
struct Written {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string bytes;
};

/// A file of the real host whose writes are kept here, over the bytes its reads give, and never
/// handed on; with `ends`, the ends of what is read through it are kept there.
class DryRunFile final : public ForwardingFile {
 public:
  DryRunFile(std::unique_ptr<File> real, DryRunHost::EndsRead* ends)
      : ForwardingFile(std::move(real)), ends_(ends) {}

  Transfer read(std::uint8_t* bytes, std::size_t size) override {
    const Transfer got = target().read(bytes, size);
    overlay(position_, bytes, got.bytes);
    noteRead(bytes, got.bytes);
    position_ += got.bytes;
    return got;
  }
  Transfer readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) override {
    const Transfer got = target().readAt(offset, bytes, size);
    overlay(offset, bytes, got.bytes);
    return got;
  }
  Refusal zero(std::uint64_t offset, std::uint64_t length) override {
    if (length > 0) ranges_.push_back({offset, length, {}});
    return Refusal::None;
  }
  Refusal cut(std::uint64_t) override { return Refusal::None; }
  Refusal reserve(std::uint64_t) override { return Refusal::None; }
  Refusal sync() override { return Refusal::None; }
  Refusal closeToOthers() override { return Refusal::None; }
  Refusal skipHole(std::uint64_t& skipped) override {
    const Refusal refusal = target().skipHole(skipped);  // moves a position, changes no byte
    position_ += skipped;
    if (ends_) ends_->tail.clear();  // the zeros of a hole are no bytes a door wrote
    return refusal;
  }

 protected:
  Transfer put(const std::uint8_t*, std::size_t size) override { return {size, Refusal::None}; }
  Transfer putAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) override {
    ranges_.push_back({offset, size, std::string(reinterpret_cast<const char*>(bytes), size)});
    return {size, Refusal::None};
  }

 private:
  /// Puts the ranges written here over `size` bytes read at `offset`.
  void overlay(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) const {
    for (const Written& range : ranges_) {
      const std::uint64_t from = std::max(offset, range.offset);
      const std::uint64_t to = std::min(offset + size, range.offset + range.length);
      if (from >= to) continue;
      std::uint8_t* at = bytes + (from - offset);
      const auto length = static_cast<std::size_t>(to - from);  // within `size`
      if (range.bytes.empty()) {
        std::memset(at, 0, length);
      } else {
        std::memcpy(at, range.bytes.data() + (from - range.offset), length);
      }
    }
  }
  /// Keeps the ends of `size` bytes just read, where they are kept.
  void noteRead(const std::uint8_t* bytes, std::size_t size) {
    if (!ends_ || size == 0) return;
    DryRunHost::EndsRead& ends = *ends_;
    constexpr std::size_t kEndLength = DryRunHost::kEndLength;
    const char* text = reinterpret_cast<const char*>(bytes);
    if (ends.head.size() < kEndLength)
      ends.head.append(text, std::min(size, kEndLength - ends.head.size()));
    const std::size_t kept = std::min(size, kEndLength);
    const std::size_t fromBefore = std::min(ends.tail.size(), kEndLength - kept);
    ends.tail.erase(0, ends.tail.size() - fromBefore);
    ends.tail.append(text + (size - kept), kept);
    ends.tailOffset = position_ + size - ends.tail.size();
  }

  std::vector<Written> ranges_;
  std::uint64_t position_ = 0;  ///< of the reads, from the file's start on
  DryRunHost::EndsRead* ends_;  ///< where the ends of its reads are kept, if anywhere
};

/// A new file that lives here only: it keeps none of its bytes, takes no more than `room`, and
/// holds the process's file handles the file it stands for would.
class SinkFile final : public Replacement {
 public:
  SinkFile(std::uint64_t room, std::unique_ptr<File> held, std::unique_ptr<File> besides)
      : room_(room), held_(std::move(held)), besides_(std::move(besides)) {}

  Transfer read(std::uint8_t*, std::size_t) override { return {0, Refusal::None}; }
  Transfer readAt(std::uint64_t, std::uint8_t*, std::size_t) override { return {0, Refusal::None}; }
  Refusal size(std::uint64_t& size) override {
    size = 0;
    return Refusal::None;
  }
  Refusal sync() override { return Refusal::None; }
  Refusal cut(std::uint64_t) override { return Refusal::None; }
  Refusal reserve(std::uint64_t) override { return Refusal::None; }
  Refusal zero(std::uint64_t, std::uint64_t) override { return Refusal::None; }
  Refusal lock(std::chrono::milliseconds) override { return Refusal::None; }
  Refusal lockDescription(std::chrono::milliseconds) override { return Refusal::None; }
  Refusal closeToOthers() override { return Refusal::None; }
  Refusal hold() override { return Refusal::None; }
  bool stillHeld() override { return true; }
  Refusal skipHole(std::uint64_t& skipped) override {
    skipped = 0;
    return Refusal::None;
  }
  FileSystem fileSystem() override { return {}; }
  std::optional<FileIdentity> identity() override { return std::nullopt; }
  bool isRegularFile() override { return true; }
  bool isDeviceOrPipe() override { return false; }
  Refusal close() override {
    besides_.reset();
    return held_ ? std::exchange(held_, nullptr)->close() : Refusal::None;
  }
  Refusal commit() override { return close(); }

 protected:
  Transfer put(const std::uint8_t*, std::size_t size) override {
    return {size, fill(length_ + size)};
  }
  Transfer putAt(std::uint64_t offset, const std::uint8_t*, std::size_t size) override {
    return {size, fill(std::max(length_, offset + size))};
  }

 private:
  /// Takes bytes up to `end`: `DiskFull` past the room a new file there had.
  Refusal fill(std::uint64_t end) {
    if (end > room_) return Refusal::DiskFull;
    length_ = end;
    return Refusal::None;
  }

  std::uint64_t room_ = 0;
  std::uint64_t length_ = 0;
  std::unique_ptr<File> held_;
  std::unique_ptr<File> besides_;
};

/// A sink for a new file in `directory`, which takes as many bytes as the directory says a new
/// file there could (`room`) and holds `handles` of the process's file handles (of `host`), as
/// the file the run makes there does with what it keeps open for it.
Refusal openSink(Host& host, Directory& directory, int handles,
                 std::unique_ptr<Replacement>& sink) {
  if (const Refusal refusal = directory.probeCreate(); refusal != Refusal::None) return refusal;
  const std::uint64_t room = directory.room();
  std::unique_ptr<File> held;
  if (const Refusal refusal = host.holdHandle(held); refusal != Refusal::None) return refusal;
  std::unique_ptr<File> besides;
  if (handles > 1) {
    if (const Refusal refusal = host.holdHandle(besides); refusal != Refusal::None) {
      return refusal;  // `held` is let go of
    }
  }
  sink = std::make_unique<SinkFile>(room, std::move(held), std::move(besides));
  return Refusal::None;
}

/// `refusal`, and where it is none, `file` wrapped so that nothing written to it is handed on;
/// with `ends`, what is read through it is kept there.
Refusal keptHere(Refusal refusal, std::unique_ptr<File>& file,
                 DryRunHost::EndsRead* ends = nullptr) {
  if (refusal == Refusal::None) file = std::make_unique<DryRunFile>(std::move(file), ends);
  return refusal;
}

/// A directory of the real host in which nothing is made, moved or removed: a new file lives here
/// only, as a sink, and a move aside is answered as done.
class DryRunDirectory final : public ForwardingDirectory {
 public:
  DryRunDirectory(std::unique_ptr<Directory> real, Host& host)
      : ForwardingDirectory(std::move(real)), host_(host) {}

  // A new file could be made where the directory takes one; it lives here only, as a sink. An
  // existing one is opened as any file is.
  Refusal open(const std::string& name, BesideOpen how, std::unique_ptr<File>& file,
               EntryFacts& opened) override {
    if (how != BesideOpen::CreateNew) return keptHere(target().open(name, how, file, opened), file);
    opened = EntryFacts{};
    std::unique_ptr<Replacement> sink;
    const Refusal refusal = openSink(host_, target(), 1, sink);
    file = std::move(sink);
    return refusal;
  }
  void remove(const std::string&) override {}
  // The replacement keeps its directory open besides itself.
  Refusal createReplacement(File*, std::unique_ptr<Replacement>& replacement) override {
    return openSink(host_, target(), 2, replacement);
  }
  // What is made here is a sink: the real directory holds nothing of it to remove.
  void removeWhenLetGo(const std::string&, std::unique_ptr<File>&) override {}
  // Nothing is moved: where the run would move it, the move is answered as done, and the name it
  // would get is told without its random letters.
  Refusal moveAside(const std::string& name, std::string& setAside) override {
    if (const Refusal refusal = target().probeMoveAside(); refusal != Refusal::None) {
      return refusal;
    }
    setAside = setAsidePrefix(name) + "XXXXXX";
    return Refusal::None;
  }

 private:
  Host& host_;
};

}  // namespace

DryRunHost::DryRunHost(Host& real) : ForwardingHost(real) { real.keepAccessTimes(); }

std::map<std::string, DryRunHost::EndsRead> DryRunHost::takeEndsRead() {
  return std::exchange(endsRead_, {});
}

Refusal DryRunHost::keptHere(Refusal refusal, std::unique_ptr<Directory>& directory) {
  if (refusal == Refusal::None) {
    directory = std::make_unique<DryRunDirectory>(std::move(directory), target());
  }
  return refusal;
}

Refusal DryRunHost::open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file,
                         std::unique_ptr<Directory>* through) {
  const Refusal refusal = target().open(path, mode, file, through);
  if (refusal != Refusal::None) return refusal;
  EndsRead* ends = nullptr;
  if (mode == OpenMode::ReadWrite) {
    ends = &endsRead_[path];
    *ends = EndsRead{};
  }
  host::keptHere(refusal, file, ends);
  return through ? keptHere(refusal, *through) : refusal;
}

Refusal DryRunHost::directoryBeside(const std::string& path,
                                    std::unique_ptr<Directory>& directory) {
  return keptHere(target().directoryBeside(path, directory), directory);
}

Refusal DryRunHost::openStream(Stream stream, std::unique_ptr<File>& file) {
  return host::keptHere(target().openStream(stream, file), file);
}

Refusal DryRunHost::openReadWalked(const std::string& path, std::unique_ptr<File>& file,
                                   PathWalk& walk) {
  return host::keptHere(target().openReadWalked(path, file, walk), file);
}

void DryRunHost::writeConsole(std::string_view) {}

void DryRunHost::pause(std::chrono::milliseconds) {}

void DryRunHost::awaitKey() {}

}  // namespace molven::host
