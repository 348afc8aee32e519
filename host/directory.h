#pragma once
// The directory an open or a walk went through to reach a file: where the files kept beside that
// file are looked at, opened, made, moved aside and removed, by their names in it, so that no
// name of the way to it is resolved again. It stays open as long as the object lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/file.h"
#include "host/host_types.h"

namespace molven::host {

/// What lies at one name, a symbolic link there not followed: something that cannot be looked at
/// exists, of no kind and no owner.
struct EntryFacts {
  bool exists = false;
  bool isRegularFile = false;
  std::uint64_t links = 0;  ///< how many names the file has
  std::uint32_t owner = 0;  ///< its owner's user number
  FileIdentity identity;
  friend bool operator==(const EntryFacts&, const EntryFacts&) = default;
};

/// How `Directory::open` opens a name.
enum class BesideOpen {
  Read,       ///< the file there, for reading, its access time kept where the system allows it
  Write,      ///< the file there, for writing, not cut
  CreateNew,  ///< a new, empty file of mode 0600 for writing, where nothing is at the name
};

/// The directory that holds the real target of a path (every link followed), and that target's
/// name in it; the target need not exist.
class Directory {
 public:
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  virtual ~Directory() = default;

  /// The directory's absolute name.
  virtual const std::string& path() const = 0;
  /// The name of the target it was reached for.
  virtual const std::string& targetName() const = 0;
  /// Whether that target existed when the directory was reached.
  virtual bool targetFound() const = 0;
  /// What lies at each of `names`, in their order, a link there not followed: one look for all
  /// of them.
  virtual Refusal look(const std::vector<std::string>& names, std::vector<EntryFacts>& facts) = 0;
  /// Opens `name` as `how` says, never following a link, and gives what the open reached
  /// (`opened`). `CreateNew` where the name is taken, and a link at the name, are `Unsafe`; no room
  /// in the directory is `DirectoryFull`. The target's own name opens it only where the walk to it
  /// could have: never another user's file from a user's directory (`Unsafe`).
  virtual Refusal open(const std::string& name, BesideOpen how, std::unique_ptr<File>& file,
                       EntryFacts& opened) = 0;
  /// Removes `name`, if it is there.
  virtual void remove(const std::string& name) = 0;
  /// Whether `name` reaches the file of identity `identity` now, a link there not followed.
  virtual bool reaches(const std::string& name, const FileIdentity& identity) = 0;
  /// Makes `file`, which this process made at `name` here, one that removes `name` as it is
  /// closed or destroyed, and as an ending signal ends the process, each time only where `name`
  /// still reaches it: a file another process put at the name meanwhile stays. Where that cannot
  /// be arranged (no memory is left), the file is removed so and the failure escapes.
  virtual void removeWhenLetGo(const std::string& name, std::unique_ptr<File>& file) = 0;
  /// Moves what lies at `name` aside: renames it, never over anything, to a free name of its own
  /// beside it (see setAsidePrefix), given as `setAside`, so that `name` is free. Only where this
  /// process's user owns the directory or is root, and may add to it (`AccessDenied` elsewhere);
  /// `NotFound` when nothing lies at `name`.
  virtual Refusal moveAside(const std::string& name, std::string& setAside) = 0;
  /// Whether `moveAside` may move what lies here now, without moving anything: `AccessDenied`
  /// where it may not.
  virtual Refusal probeMoveAside() = 0;
  /// Whether a new file could be made here now, without making it: this process may add to the
  /// directory.
  virtual Refusal probeCreate() = 0;
  /// Makes a new, empty file here beside the target, with the permission bits of the target open
  /// for writing as `target` (which must be the one this directory was reached for); with no
  /// `target`, for a target that did not exist when the directory was reached, with normal
  /// permissions. Its commit puts it in place of the target.
  virtual Refusal createReplacement(File* target, std::unique_ptr<Replacement>& replacement) = 0;
  /// The absolute names of the replacement files of the target here that a run takes for molven's
  /// own and removes before it makes a new one (createReplacement): files that earlier runs left.
  /// A look alone; none where the directory cannot be read.
  virtual std::vector<std::string> replacementsLeft() = 0;
  /// The most bytes a new file here could take now, without making it: the room the file system
  /// leaves this process, in whole blocks, and no more than the process's file-size limit. A file
  /// system that tells no room sets no bound.
  virtual std::uint64_t room() = 0;
};

}  // namespace molven::host
