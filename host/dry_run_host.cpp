#include "host/dry_run_host.h"

#include <algorithm>
#include <cstring>

#include "host/own_file_names.h"

namespace molven::host {

DryRunHost::DryRunHost(Host& real) : ForwardingHost(real) { real.keepAccessTimes(); }

Refusal DryRunHost::openReadWrite(const std::string& path, Handle& handle) {
  const Refusal refusal = target().openReadWrite(path, handle);
  if (refusal != Refusal::None) return refusal;
  EndsRead& ends = endsRead_[path];
  ends = EndsRead{};
  readings_[handle] = Reading{&ends, 0};
  return refusal;
}

Transfer DryRunHost::read(Handle handle, std::uint8_t* bytes, std::size_t size) {
  if (isSink(handle)) return {0, Refusal::None};
  const Transfer got = target().read(handle, bytes, size);
  if (const auto it = overlays_.find(handle); it != overlays_.end()) {
    overlay(handle, it->second.position, bytes, got.bytes);
    it->second.position += got.bytes;
  }
  noteRead(handle, bytes, got.bytes);
  return got;
}

void DryRunHost::noteRead(Handle handle, const std::uint8_t* bytes, std::size_t size) {
  const auto it = readings_.find(handle);
  if (it == readings_.end() || size == 0) return;
  EndsRead& ends = *it->second.ends;
  const char* text = reinterpret_cast<const char*>(bytes);
  if (ends.head.size() < kEndLength)
    ends.head.append(text, std::min(size, kEndLength - ends.head.size()));
  it->second.position += size;
  const std::size_t kept = std::min(size, kEndLength);
  const std::size_t fromBefore = std::min(ends.tail.size(), kEndLength - kept);
  ends.tail.erase(0, ends.tail.size() - fromBefore);
  ends.tail.append(text + (size - kept), kept);
  ends.tailOffset = it->second.position - ends.tail.size();
}

Transfer DryRunHost::write(Handle handle, const std::uint8_t*, std::size_t size) {
  if (isSink(handle)) {
    const Refusal refusal = fillSink(handle, sinks_[handle].length + size);
    if (refusal != Refusal::None) return {0, refusal};
  }
  return {size, Refusal::None};
}

bool DryRunHost::isDeviceOrPipe(Handle handle) {
  return !isSink(handle) && target().isDeviceOrPipe(handle);
}

bool DryRunHost::isRegularFile(Handle handle) {
  return isSink(handle) || target().isRegularFile(handle);
}

Refusal DryRunHost::close(Handle handle) {
  overlays_.erase(handle);
  readings_.erase(handle);
  if (const auto sink = sinks_.find(handle); sink != sinks_.end()) {
    if (sink->second.besides >= 0) target().close(sink->second.besides);
    sinks_.erase(sink);
  }
  return target().close(handle);
}

Refusal DryRunHost::createReplacement(Handle, const std::string& path, Replacement& replacement) {
  const Refusal refusal = target().probeCreate(path);
  if (refusal != Refusal::None) return refusal;
  // The replacement keeps its directory open besides itself.
  if (const Refusal made = openSink(path, 2, replacement.handle); made != Refusal::None) {
    return made;
  }
  replacement.temporaryPath.clear();
  replacement.targetPath = path;
  return Refusal::None;
}

Refusal DryRunHost::commitReplacement(const Replacement& replacement) {
  return close(replacement.handle);
}

void DryRunHost::discardReplacement(const Replacement& replacement) { close(replacement.handle); }

Refusal DryRunHost::lockExclusive(Handle handle, std::chrono::milliseconds bound) {
  return isSink(handle) ? Refusal::None : target().lockExclusive(handle, bound);
}

Refusal DryRunHost::holdExclusive(Handle handle) {
  return isSink(handle) ? Refusal::None : target().holdExclusive(handle);
}

bool DryRunHost::stillHeldExclusive(Handle handle) {
  return isSink(handle) || target().stillHeldExclusive(handle);
}

Refusal DryRunHost::skipHole(Handle handle, std::uint64_t& skipped) {
  skipped = 0;
  if (isSink(handle)) return Refusal::None;
  const Refusal refusal = target().skipHole(handle, skipped);  // moves a position, changes no byte
  if (const auto it = overlays_.find(handle); it != overlays_.end()) it->second.position += skipped;
  if (const auto it = readings_.find(handle); it != readings_.end()) {
    it->second.position += skipped;
    it->second.ends->tail.clear();  // the zeros of a hole are no bytes a door wrote
  }
  return refusal;
}

FileSystem DryRunHost::fileSystemOf(Handle handle) {
  return isSink(handle) ? FileSystem{} : target().fileSystemOf(handle);
}

Refusal DryRunHost::sizeOf(Handle handle, std::uint64_t& size) {
  size = 0;
  return isSink(handle) ? Refusal::None : target().sizeOf(handle, size);
}

Transfer DryRunHost::readAt(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                            std::size_t size) {
  if (isSink(handle)) return {0, Refusal::None};
  const Transfer got = target().readAt(handle, offset, bytes, size);
  overlay(handle, offset, bytes, got.bytes);
  return got;
}

Transfer DryRunHost::writeAt(Handle handle, std::uint64_t offset, const std::uint8_t* bytes,
                             std::size_t size) {
  if (isSink(handle)) {
    const Refusal refusal = fillSink(handle, std::max(sinks_[handle].length, offset + size));
    if (refusal != Refusal::None) return {0, refusal};
  } else {
    overlays_[handle].ranges.push_back(
        {offset, size, std::string(reinterpret_cast<const char*>(bytes), size)});
  }
  return {size, Refusal::None};
}

Refusal DryRunHost::zeroRange(Handle handle, std::uint64_t offset, std::uint64_t length) {
  if (!isSink(handle) && length > 0) overlays_[handle].ranges.push_back({offset, length, {}});
  return Refusal::None;
}

Refusal DryRunHost::truncateAt(Handle, std::uint64_t) { return Refusal::None; }

Refusal DryRunHost::reserve(Handle, std::uint64_t) { return Refusal::None; }

Refusal DryRunHost::sync(Handle) { return Refusal::None; }

// A new file beside another could be made where the directory takes one; it lives here only, as a
// sink. An existing one is opened as any file is.
Refusal DryRunHost::openBeside(const std::string& beside, const std::string& name, BesideOpen how,
                               Handle& handle, EntryFacts& opened) {
  if (how != BesideOpen::CreateNew) return target().openBeside(beside, name, how, handle, opened);
  if (const Refusal refusal = target().probeCreate(beside); refusal != Refusal::None) {
    return refusal;
  }
  opened = EntryFacts{};
  return openSink(beside, 1, handle);
}

void DryRunHost::removeBeside(const std::string&, const std::string&) {}

// Nothing is moved: where the run would move it, the move is answered as done, and the name it
// would get is told without its random letters.
Refusal DryRunHost::moveAsideBeside(const std::string& beside, const std::string& name,
                                    std::string& setAside) {
  if (const Refusal refusal = target().probeMoveAside(beside); refusal != Refusal::None) {
    return refusal;
  }
  setAside = setAsidePrefix(name) + "XXXXXX";
  return Refusal::None;
}

std::optional<FileIdentity> DryRunHost::identityOf(Handle handle) {
  return isSink(handle) ? std::nullopt : target().identityOf(handle);
}

// A check waits for the lock of a run under way; it never makes one, and so removes none.
Refusal DryRunHost::lockRun(const std::string& path, bool, std::chrono::milliseconds bound,
                            Handle& handle) {
  const Refusal refusal = target().lockRun(path, false, bound, handle);
  // No lock file, and none to be made: no run is under way, and the check holds a handle where a
  // run would hold its lock.
  if (refusal == Refusal::None && handle < 0 && target().identity(path)) {
    return target().holdHandle(handle);
  }
  return refusal;
}

void DryRunHost::writeConsole(std::string_view) {}

void DryRunHost::pause(std::chrono::milliseconds) {}

void DryRunHost::awaitKey() {}

void DryRunHost::overlay(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                         std::size_t size) const {
  const auto it = overlays_.find(handle);
  if (it == overlays_.end()) return;
  for (const Written& range : it->second.ranges) {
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

Refusal DryRunHost::openSink(const std::string& path, int handles, Handle& handle) {
  Sink sink;
  if (const Refusal refusal = target().roomBeside(path, sink.room); refusal != Refusal::None) {
    return refusal;
  }
  if (const Refusal refusal = target().holdHandle(handle); refusal != Refusal::None) {
    return refusal;
  }
  if (handles > 1) {
    if (const Refusal refusal = target().holdHandle(sink.besides); refusal != Refusal::None) {
      target().close(handle);
      return refusal;
    }
  }
  sinks_[handle] = sink;
  return Refusal::None;
}

Refusal DryRunHost::fillSink(Handle handle, std::uint64_t end) {
  Sink& sink = sinks_[handle];
  if (end > sink.room) return Refusal::DiskFull;
  sink.length = end;
  return Refusal::None;
}

}  // namespace molven::host
