#pragma once
// An in-memory host for unit tests: files are byte strings by canonical name, the console is a
// byte string, and a test can make any operation refuse.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/forwarding_file.h"
#include "host/host.h"
#include "host/own_file_names.h"

namespace molven::testing {

/// The operations of FakeHost that a fault can refuse.
enum class Operation {
  OpenRead,
  OpenWrite,
  OpenStream,
  Read,
  Write,
  Close,
  CreateReplacement,
  Commit,
  SyncDirectory,  ///< the sync of the rename a commit makes, once it has renamed
  CurrentDirectory,
  ChangeDirectory,
  ProbeCreate,
  OpenReadWrite,
  LockExclusive,
  HoldExclusive,
  SizeOf,
  ReadAt,
  WriteAt,
  ZeroRange,
  TruncateAt,
  Reserve,
  Sync,
  OpenBeside,  ///< its path: the directory's and the name's
  WalkTo,
  LockDescription,
};

class FakeHost : public host::Host {
 public:
  /// The files, by absolute path.
  std::map<std::string, std::string> files;
  /// Paths that are character devices: reads give `deviceInput`, writes go to `deviceOutput`.
  std::map<std::string, std::string> devices;
  /// Everything written to standard output, by `writeConsole` and through a handle on it.
  std::string console;
  /// What a handle on standard input reads.
  std::string standardInput;
  std::string cwd = "/board";
  bool stdinTerminal = false;
  bool stdoutTerminal = false;
  int width = 80;
  host::Date date{1996, 3, 7};
  /// The local time `now` gives: the run's history record is stamped with it.
  host::LocalTime time{{1996, 3, 7}, 3, 0, 0, 60};
  int keysAwaited = 0;
  bool accessTimesKept = false;
  /// Calls to `write` on files, and the sizes handed over.
  std::vector<std::size_t> writes;
  /// Called before every operation with the operation and its path ("" for none, or for a stream);
  /// a refusal other than None makes the operation fail with it.
  std::function<host::Refusal(Operation operation, const std::string& path)> fault;
  /// Called after each look at an open file's size, with its path: another process acting then.
  std::function<void(const std::string& path)> afterSizeLook;
  /// With a write refused with DiskFull, how many bytes it still stores.
  std::size_t bytesStoredOnRefusal = 0;
  /// What `Directory::room` tells: the most bytes a new file could take.
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
  /// What `holdExclusive` and `lockExclusive` give when no fault says otherwise.
  host::Refusal holdResult = host::Refusal::None;
  host::Refusal lockResult = host::Refusal::None;
  /// Whether the leases `holdExclusive` grants are broken (as the kernel breaks one) by the time
  /// molven looks whether it still holds them.
  bool leasesBroken = false;
  /// The shared file systems (see host::FileSystem) files lie on, by the directory that holds
  /// them; every other file lies on a local one.
  std::map<std::string, std::string> sharedFileSystems;
  /// Whether a simulated crash of the system (`crash`) drops what was not made durable: each file
  /// then holds what it held at its last sync (or at its commit as a replacement), a file made
  /// since and never synced is gone, a rename whose directory was not synced is undone, and a file
  /// removed since its last sync is back.
  bool dropUnsynced = false;
  /// The user this process runs as (root at first).
  std::uint32_t user = 0;
  /// The owners of files that are not the user's this process runs as, by path.
  std::map<std::string, std::uint32_t> owners;
  /// Whether `Directory::moveAside` may move files aside (as in a directory of this process's
  /// user).
  bool mayMoveAside = true;
  /// The replacements `Directory::createReplacement` made, in order.
  std::vector<std::string> replacementsMade;
  /// The paths `Directory::moveAside` moved files to, in order.
  std::vector<std::string> movedAside;
  /// What a walk finds at a path, where it is not the default: a directory of root (mode 0755)
  /// for "/" and each directory above a file of `files`, a file of root (mode 0644) for a file.
  std::map<std::string, host::WalkStep> steps;
  /// The users `becomeUser` was asked to become, in order.
  std::vector<std::uint32_t> usersBecome;
  /// What `becomeUser` gives, and the system's refusal it gives with `Refused`.
  host::IdentitySwitch switchResult = host::IdentitySwitch::Done;
  host::Refusal switchRefusal = host::Refusal::AccessDenied;

  using host::Host::open;
  /// Each mode is refused by its own fault (OpenRead, OpenWrite, OpenReadWrite).
  host::Refusal open(const std::string& path, host::OpenMode mode,
                     std::unique_ptr<host::File>& file,
                     std::unique_ptr<host::Directory>* through) override {
    const Operation operation = mode == host::OpenMode::Read    ? Operation::OpenRead
                                : mode == host::OpenMode::Write ? Operation::OpenWrite
                                                                : Operation::OpenReadWrite;
    if (auto r = check(operation, path); r != host::Refusal::None) return r;
    if (!files.count(path) && !devices.count(path)) return host::Refusal::NotFound;
    if (through) directoryBeside(path, *through);
    return openFile(path, file);
  }
  host::Refusal openStream(host::Stream stream, std::unique_ptr<host::File>& file) override {
    if (auto r = check(Operation::OpenStream, ""); r != host::Refusal::None) return r;
    return openFile("", file, stream);
  }
  /// Beside a file is its directory: the path up to its last "/".
  host::Refusal directoryBeside(const std::string& path,
                                std::unique_ptr<host::Directory>& directory) override;
  /// Renames the file `from` to `to` (over whatever is there), its bytes, owner and identity with
  /// it.
  void moveFile(const std::string& from, const std::string& to) {
    identity(from);
    changing(from);
    changing(to);
    files[to] = files.at(from);
    files.erase(from);
    inodes[to] = inodes.at(from);
    inodes.erase(from);
    owners.erase(to);
    if (const auto owner = owners.find(from); owner != owners.end()) {
      owners[to] = owner->second;
      owners.erase(owner);
    }
  }

  /// Each path keeps the identity it was first given, whatever files come and go beside it.
  std::optional<host::FileIdentity> identity(const std::string& path) override {
    if (!files.contains(path)) return std::nullopt;
    const auto [it, added] = inodes.try_emplace(path, inodes.size() + 1);
    return host::FileIdentity{1, it->second};
  }
  host::Refusal currentDirectory(std::string& directory) override {
    if (auto r = check(Operation::CurrentDirectory, ""); r != host::Refusal::None) return r;
    directory = cwd;
    return host::Refusal::None;
  }
  host::Refusal holdHandle(std::unique_ptr<host::File>& file) override {
    return openFile("", file);
  }
  void keepAccessTimes() override { accessTimesKept = true; }
  /// Passes "/" and every directory above `path`; a fault refuses the walk before its first step.
  host::Refusal walkTo(const std::string& path, host::PathWalk& walk) override {
    if (auto r = check(Operation::WalkTo, path); r != host::Refusal::None) return r;
    walk.passed.push_back(stepAt("/"));
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      walk.passed.push_back(stepAt(path.substr(0, slash)));
    }
    const bool isDirectory = std::any_of(files.begin(), files.end(), [&](const auto& file) {
      return file.first.starts_with(path + "/");
    });
    walk.exists = files.contains(path) || steps.contains(path) || isDirectory;
    if (walk.exists) walk.target = stepAt(path);
    return host::Refusal::None;
  }
  /// The walk `walkTo` makes, then the open for reading, each refused by its own fault.
  host::Refusal openReadWalked(const std::string& path, std::unique_ptr<host::File>& file,
                               host::PathWalk& walk) override {
    if (auto r = walkTo(path, walk); r != host::Refusal::None) return r;
    if (!walk.exists) return host::Refusal::NotFound;
    return open(path, host::OpenMode::Read, file);
  }
  std::uint32_t effectiveUser() override { return user; }
  host::IdentitySwitch becomeUser(std::uint32_t other, host::Refusal& refusal) override {
    usersBecome.push_back(other);
    refusal = switchResult == host::IdentitySwitch::Refused ? switchRefusal : host::Refusal::None;
    if (switchResult == host::IdentitySwitch::Done) user = other;
    return switchResult;
  }
  host::Refusal changeDirectory(const std::string& path) override {
    if (auto r = check(Operation::ChangeDirectory, path); r != host::Refusal::None) return r;
    cwd = path.starts_with('/') ? path : cwd + "/" + path;
    return host::Refusal::None;
  }
  /// A file of `files` is a regular file of mode 0644 that its owner "board" may read and write;
  /// any other name does not exist.
  host::PathFacts lookAt(const std::string& path) override {
    host::PathFacts facts;
    if (!files.contains(path)) return facts;
    facts.exists = facts.mayRead = facts.mayWrite = true;
    facts.mode = 0644;
    facts.owner = facts.group = "board";
    return facts;
  }
  /// The names of `files` directly in `path`, and of the directories on the way to the others.
  host::Refusal namesIn(const std::string& path, std::vector<std::string>& names) override {
    for (const auto& [name, bytes] : files) {
      if (!name.starts_with(path + "/")) continue;
      const std::string rest = name.substr(path.size() + 1);
      const std::string entry = rest.substr(0, rest.find('/'));
      if (std::find(names.begin(), names.end(), entry) == names.end()) names.push_back(entry);
    }
    return host::Refusal::None;
  }
  std::string userName() override { return "board"; }
  bool isTerminal(host::Stream stream) override {
    return stream == host::Stream::Input ? stdinTerminal : stdoutTerminal;
  }
  int terminalWidth() override { return stdoutTerminal ? width : 80; }
  void writeConsole(std::string_view bytes) override { console.append(bytes); }
  void pause(std::chrono::milliseconds) override {}
  void awaitKey() override { ++keysAwaited; }
  host::Date today() override { return date; }
  host::LocalTime now() override { return time; }

  /// How many handles are open now.
  std::size_t openHandles() const { return handles.size(); }

  /// A crash of the system: every handle is gone and, with `dropUnsynced`, every file returns to
  /// its durable bytes.
  void crash() {
    for (auto& [path, bytes] : durable) {
      if (bytes) {
        files[path] = std::move(*bytes);
      } else {
        files.erase(path);
      }
    }
    durable.clear();
    handles.clear();
  }

 private:
  template <class Base>
  friend class FakeFileOf;
  friend class FakeReplacement;
  friend class FakeDirectory;

  std::map<std::string, std::uint64_t> inodes;  ///< the identity each path was given
  struct Open {
    std::string path;
    std::size_t offset = 0;
    std::optional<host::Stream> stream{};
  };
  host::EntryFacts factsAt(const std::string& path) {
    const std::optional<host::FileIdentity> found = identity(path);
    if (!found) return {};
    const auto owner = owners.find(path);
    return {true, true, 1, owner == owners.end() ? user : owner->second, *found};
  }
  /// What a walk finds at `path`: its entry of `steps`, else a file or directory of root.
  host::WalkStep stepAt(const std::string& path) const {
    if (const auto found = steps.find(path); found != steps.end()) return found->second;
    const bool file = files.contains(path);
    return {path, 0, file ? 0644u : 0755u, !file, false};
  }
  /// Notes, before the first change to `path` since it was last durable, what it durably holds.
  void changing(const std::string& path) {
    if (!dropUnsynced || durable.contains(path)) return;
    const auto file = files.find(path);
    durable[path] = file == files.end() ? std::nullopt : std::optional<std::string>(file->second);
  }
  host::Refusal check(Operation operation, const std::string& path) {
    return fault ? fault(operation, path) : host::Refusal::None;
  }
  std::string& contents(const Open& open) {
    if (open.stream) return *open.stream == host::Stream::Input ? standardInput : console;
    auto device = devices.find(open.path);
    return device != devices.end() ? device->second : files.at(open.path);
  }
  // The files are in memory: every offset into one is a size on every architecture.
  static void place(std::string& data, std::uint64_t offset, const std::string& bytes) {
    const auto at = static_cast<std::size_t>(offset);
    if (data.size() < at + bytes.size()) data.resize(at + bytes.size());
    data.replace(at, bytes.size(), bytes);
  }
  /// A new open of `path` (of `stream`, where it is one) as `file`; `closeChecked` false for a
  /// file whose close no fault can refuse.
  host::Refusal openFile(const std::string& path, std::unique_ptr<host::File>& file,
                         std::optional<host::Stream> stream = std::nullopt,
                         bool closeChecked = true);
  /// Notes a new open of `path` and gives its number.
  int opening(const std::string& path, std::optional<host::Stream> stream = std::nullopt) {
    const int id = nextHandle++;
    handles[id] = Open{path, 0, stream};
    return id;
  }
  std::map<int, Open> handles;  ///< the open files, by number
  int nextHandle = 3;
  /// What each file changed since it was last durable held then (nothing: it did not exist).
  std::map<std::string, std::optional<std::string>> durable;
};

/// A file of FakeHost: its operations change the host's files, each refused as its fault says.
template <class Base>
class FakeFileOf : public Base {
 public:
  FakeFileOf(FakeHost& host, int id, bool closeChecked = true)
      : host_(&host), id_(id), closeChecked_(closeChecked) {}
  ~FakeFileOf() override {
    if (id_ >= 0) FakeFileOf::close();
  }

  host::Transfer read(std::uint8_t* bytes, std::size_t size) override {
    FakeHost::Open& open = this->open();
    if (auto r = host_->check(Operation::Read, open.path); r != host::Refusal::None) return {0, r};
    const std::string& data = host_->contents(open);
    std::size_t n = open.offset < data.size() ? std::min(size, data.size() - open.offset) : 0;
    std::memcpy(bytes, data.data() + open.offset, n);
    open.offset += n;
    return {n, host::Refusal::None};
  }
  host::Transfer readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) override {
    FakeHost::Open& open = this->open();
    if (auto r = host_->check(Operation::ReadAt, open.path); r != host::Refusal::None) {
      return {0, r};
    }
    const std::string& data = host_->contents(open);
    const std::size_t n =
        offset < data.size() ? std::min(size, static_cast<std::size_t>(data.size() - offset)) : 0;
    std::memcpy(bytes, data.data() + offset, n);
    return {n, host::Refusal::None};
  }
  host::Refusal size(std::uint64_t& size) override {
    FakeHost::Open& open = this->open();
    if (auto r = host_->check(Operation::SizeOf, open.path); r != host::Refusal::None) return r;
    size = host_->contents(open).size();
    if (host_->afterSizeLook) host_->afterSizeLook(open.path);
    return host::Refusal::None;
  }
  host::Refusal sync() override {
    const std::string& path = open().path;
    if (auto r = host_->check(Operation::Sync, path); r != host::Refusal::None) return r;
    host_->durable.erase(path);  // durable as it now is
    return host::Refusal::None;
  }
  host::Refusal cut(std::uint64_t length) override {
    FakeHost::Open& open = this->open();
    if (auto r = host_->check(Operation::TruncateAt, open.path); r != host::Refusal::None) {
      return r;
    }
    host_->changing(open.path);
    host_->contents(open).resize(static_cast<std::size_t>(length));
    return host::Refusal::None;
  }
  host::Refusal reserve(std::uint64_t) override {
    return host_->check(Operation::Reserve, open().path);
  }
  host::Refusal zero(std::uint64_t offset, std::uint64_t length) override {
    FakeHost::Open& open = this->open();
    if (auto r = host_->check(Operation::ZeroRange, open.path); r != host::Refusal::None) return r;
    host_->changing(open.path);
    std::string& data = host_->contents(open);
    if (offset < data.size()) {
      const auto zeros =
          static_cast<std::size_t>(std::min<std::uint64_t>(length, data.size() - offset));
      FakeHost::place(data, offset, std::string(zeros, '\0'));
    }
    return host::Refusal::None;
  }
  host::Refusal lock(std::chrono::milliseconds) override {
    if (auto r = host_->check(Operation::LockExclusive, open().path); r != host::Refusal::None) {
      return r;
    }
    return host_->lockResult;
  }
  host::Refusal lockDescription(std::chrono::milliseconds) override {
    return host_->check(Operation::LockDescription, open().path);
  }
  host::Refusal closeToOthers() override { return host::Refusal::None; }
  host::Refusal hold() override {
    if (auto r = host_->check(Operation::HoldExclusive, open().path); r != host::Refusal::None) {
      return r;
    }
    return host_->holdResult;
  }
  bool stillHeld() override { return !host_->leasesBroken; }
  host::Refusal skipHole(std::uint64_t& skipped) override {
    skipped = 0;  // its files keep every byte
    return host::Refusal::None;
  }
  host::FileSystem fileSystem() override {
    const std::string& path = open().path;
    for (const auto& [directory, name] : host_->sharedFileSystems) {
      if (path.starts_with(directory + "/")) return {true, name};
    }
    return {};
  }
  std::optional<host::FileIdentity> identity() override { return host_->identity(open().path); }
  bool isRegularFile() override { return !isDeviceOrPipe(); }
  bool isDeviceOrPipe() override {
    const FakeHost::Open& open = this->open();
    return open.stream || host_->devices.count(open.path) != 0;
  }
  host::Refusal close() override {
    const int id = std::exchange(id_, -1);
    const auto found = host_->handles.find(id);
    const std::string path = found == host_->handles.end() ? "" : found->second.path;
    if (found != host_->handles.end()) host_->handles.erase(found);
    return closeChecked_ ? host_->check(Operation::Close, path) : host::Refusal::None;
  }

 protected:
  host::Transfer put(const std::uint8_t* bytes, std::size_t size) override {
    FakeHost::Open& open = this->open();
    host_->writes.push_back(size);
    std::size_t stored = size;
    if (open.stream) open.offset = host_->contents(open).size();  // a stream takes bytes at its end
    host::Refusal refusal = host_->check(Operation::Write, open.path);
    if (refusal != host::Refusal::None) stored = std::min(size, host_->bytesStoredOnRefusal);
    if (!open.stream) host_->changing(open.path);
    std::string& data = host_->contents(open);
    if (data.size() < open.offset + stored) data.resize(open.offset + stored);
    data.replace(open.offset, stored, reinterpret_cast<const char*>(bytes), stored);
    open.offset += stored;
    return {stored, refusal};
  }
  host::Transfer putAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) override {
    FakeHost::Open& open = this->open();
    if (auto r = host_->check(Operation::WriteAt, open.path); r != host::Refusal::None) {
      return {0, r};
    }
    host_->changing(open.path);
    FakeHost::place(host_->contents(open), offset,
                    std::string(reinterpret_cast<const char*>(bytes), size));
    return {size, host::Refusal::None};
  }

  FakeHost::Open& open() { return host_->handles.at(id_); }
  /// Forgets the open with no close to refuse: a replacement committed or discarded.
  void forget() { host_->handles.erase(std::exchange(id_, -1)); }
  bool isOpen() const { return id_ >= 0; }

  FakeHost* host_;

 private:
  int id_;
  bool closeChecked_;
};

/// A replacement of FakeHost: "PATH.new" beside its target, renamed over it by its commit.
class FakeReplacement final : public FakeFileOf<host::Replacement> {
 public:
  FakeReplacement(FakeHost& host, int id, std::string targetPath)
      : FakeFileOf(host, id), targetPath_(std::move(targetPath)) {}
  ~FakeReplacement() override {
    if (isOpen()) discard();
  }
  host::Refusal commit() override {
    forget();
    const std::string temporary = targetPath_ + ".new";
    if (auto r = host_->check(Operation::Commit, targetPath_); r != host::Refusal::None) {
      host_->files.erase(temporary);
      return r;
    }
    host_->changing(targetPath_);
    host_->files[targetPath_] = host_->files[temporary];
    host_->files.erase(temporary);
    // Renamed: only the sync of the directory makes the rename durable.
    if (auto r = host_->check(Operation::SyncDirectory, targetPath_); r != host::Refusal::None) {
      return r;
    }
    host_->durable.erase(targetPath_);
    return host::Refusal::None;
  }
  host::Refusal close() override {
    if (isOpen()) discard();
    return host::Refusal::None;
  }

 private:
  void discard() {
    forget();
    host_->changing(targetPath_ + ".new");
    host_->files.erase(targetPath_ + ".new");
  }

  std::string targetPath_;
};

/// A directory of FakeHost: the path up to the last "/" of the file it was reached for.
class FakeDirectory final : public host::Directory {
  /// A file removed by its name as it is let go of, where the name still reaches it.
  class RemovedWhenLetGo final : public host::ForwardingFile {
   public:
    RemovedWhenLetGo(std::unique_ptr<host::File> made, FakeHost& host, std::string beside,
                     std::string name)
        : ForwardingFile(std::move(made)),
          host_(host),
          beside_(std::move(beside)),
          name_(std::move(name)) {}
    ~RemovedWhenLetGo() override { removeName(); }
    RemovedWhenLetGo(const RemovedWhenLetGo&) = delete;
    RemovedWhenLetGo& operator=(const RemovedWhenLetGo&) = delete;
    host::Refusal close() override {
      removeName();
      return ForwardingFile::close();
    }

   private:
    void removeName() {
      if (std::exchange(removed_, true)) return;
      FakeDirectory directory(host_, beside_);
      const std::optional<host::FileIdentity> identity = target().identity();
      if (identity && directory.reaches(name_, *identity)) directory.remove(name_);
    }

    FakeHost& host_;
    std::string beside_;
    std::string name_;
    bool removed_ = false;
  };

 public:
  FakeDirectory(FakeHost& host, const std::string& beside)
      : host_(host),
        beside_(beside),
        path_(beside.substr(0, beside.rfind('/'))),
        name_(beside.substr(beside.rfind('/') + 1)) {}

  const std::string& path() const override { return path_; }
  const std::string& targetName() const override { return name_; }
  bool targetFound() const override { return host_.files.contains(beside_); }
  /// A file of `files` is a regular file of one name of the user this process runs as.
  host::Refusal look(const std::vector<std::string>& names,
                     std::vector<host::EntryFacts>& facts) override {
    facts.clear();
    for (const std::string& name : names) facts.push_back(host_.factsAt(pathOf(name)));
    return host::Refusal::None;
  }
  host::Refusal open(const std::string& name, host::BesideOpen how,
                     std::unique_ptr<host::File>& file, host::EntryFacts& opened) override {
    const std::string path = pathOf(name);
    if (auto r = host_.check(Operation::OpenBeside, path); r != host::Refusal::None) return r;
    if (how == host::BesideOpen::CreateNew) {
      if (host_.files.contains(path)) return host::Refusal::Unsafe;
      host_.changing(path);
      host_.files[path];
    } else if (!host_.files.contains(path)) {
      return host::Refusal::NotFound;
    }
    opened = host_.factsAt(path);
    return host_.openFile(path, file);
  }
  void remove(const std::string& name) override {
    const std::string path = pathOf(name);
    if (!host_.files.contains(path)) return;
    host_.changing(path);
    host_.files.erase(path);
  }
  bool reaches(const std::string& name, const host::FileIdentity& identity) override {
    return host_.identity(pathOf(name)) == identity;
  }
  /// Wraps `file` so that its name is removed as it is let go of.
  void removeWhenLetGo(const std::string& name, std::unique_ptr<host::File>& file) override {
    file = std::make_unique<RemovedWhenLetGo>(std::move(file), host_, beside_, name);
  }
  /// Moves the file to its set-aside name with "AAAAAA", "AAAAAB"... for the random letters.
  host::Refusal moveAside(const std::string& name, std::string& setAside) override {
    if (const host::Refusal refusal = probeMoveAside(); refusal != host::Refusal::None) {
      return refusal;
    }
    const std::string path = pathOf(name);
    if (!host_.files.contains(path)) return host::Refusal::NotFound;
    std::string letters = "AAAAAA";
    letters.back() = static_cast<char>('A' + host_.movedAside.size() % 26);
    setAside = host::setAsidePrefix(name) + letters;
    host_.moveFile(path, pathOf(setAside));
    host_.movedAside.push_back(pathOf(setAside));
    return host::Refusal::None;
  }
  host::Refusal probeMoveAside() override {
    return host_.mayMoveAside ? host::Refusal::None : host::Refusal::AccessDenied;
  }
  host::Refusal probeCreate() override { return host_.check(Operation::ProbeCreate, beside_); }
  /// The files named as a replacement of the target is: ".NAME.molven-" and six more characters.
  std::vector<std::string> replacementsLeft() override {
    const std::string prefix = path_ + "/." + name_ + ".molven-";
    std::vector<std::string> found;
    for (const auto& [name, bytes] : host_.files) {
      if (name.starts_with(prefix) && name.size() == prefix.size() + 6) found.push_back(name);
    }
    return found;
  }
  /// "PATH.new" beside its target.
  host::Refusal createReplacement(host::File*,
                                  std::unique_ptr<host::Replacement>& replacement) override;
  std::uint64_t room() override { return host_.room; }

 private:
  std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

  FakeHost& host_;
  std::string beside_;  ///< the path it was reached for
  std::string path_;
  std::string name_;
};

inline host::Refusal FakeHost::directoryBeside(const std::string& path,
                                               std::unique_ptr<host::Directory>& directory) {
  directory = std::make_unique<FakeDirectory>(*this, path);
  return host::Refusal::None;
}

inline host::Refusal FakeHost::openFile(const std::string& path, std::unique_ptr<host::File>& file,
                                        std::optional<host::Stream> stream, bool closeChecked) {
  file = std::make_unique<FakeFileOf<host::File>>(*this, opening(path, stream), closeChecked);
  return host::Refusal::None;
}

inline host::Refusal FakeDirectory::createReplacement(
    host::File*, std::unique_ptr<host::Replacement>& replacement) {
  if (auto r = host_.check(Operation::CreateReplacement, beside_); r != host::Refusal::None) {
    return r;
  }
  const std::string temporary = beside_ + ".new";
  host_.changing(temporary);
  host_.files[temporary];
  host_.replacementsMade.push_back(temporary);
  replacement = std::make_unique<FakeReplacement>(host_, host_.opening(temporary), beside_);
  return host::Refusal::None;
}

}  // namespace molven::testing
