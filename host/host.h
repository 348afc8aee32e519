#pragma once
// The one narrow interface between molven and the operating system: files, users, the console,
// the terminal and the clock. Everything above this layer reaches the host only through `Host`,
// so tests can put a double under it. Its operations are primitives; what molven decides with
// them (which configuration it trusts, whose identity it takes) lives above it. Paths given here
// are canonical names (absolute, "/"-joined).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/directory.h"
#include "host/file.h"
#include "host/host_types.h"

namespace molven::host {

/// What looking at one name tells, without opening it or trying anything: whether it exists, its
/// kind, owner, group and mode, and what this process (its effective identity, supplementary
/// groups and ACLs) may do with it.
struct PathFacts {
  bool exists = false;
  bool isDirectory = false;
  bool isLink = false;  ///< a symbolic link (not followed)
  bool isFifo = false;  ///< a named pipe
  bool isSocket = false;
  bool isDevice = false;   ///< a character or block device
  std::uint32_t mode = 0;  ///< permission bits with set-user, set-group and sticky bits
  std::uint64_t size = 0;  ///< in bytes
  std::string owner;       ///< the owner's user name, or its number when it has none
  std::string group;       ///< the group's name, or its number
  bool mayRead = false;
  bool mayWrite = false;
  bool maySearch = false;        ///< a directory this process may pass through
  bool onReadOnlyMount = false;  ///< on a file system mounted read-only
};

/// A calendar date.
struct Date {
  int year = 0;
  int month = 0;  ///< 1 to 12
  int day = 0;    ///< 1 to 31
};

/// A directory, a link or a file that a walk to a path passed or reached.
struct WalkStep {
  std::string path;         ///< its absolute path ("/" for the root)
  std::uint32_t owner = 0;  ///< its owner's user number
  std::uint32_t mode = 0;   ///< permission bits with set-user, set-group and sticky bits
  bool isDirectory = false;
  bool isLink = false;  ///< a symbolic link (not followed)
};

/// What the walk an open makes to a path found on its way.
struct PathWalk {
  std::vector<WalkStep> passed;  ///< every directory entered and link followed, the root first
  bool exists = false;
  WalkStep target;  ///< the real file (every link followed), when it exists
};

/// How taking another user's identity went.
enum class IdentitySwitch {
  Done,
  UnknownUser,  ///< the user has no entry in the user database
  Refused,      ///< the system refused a step of the switch
  RootKept,     ///< after the switch, root could be taken back
};

/// A moment as the local clock shows it: the date, the time of day and the offset of local time
/// from UTC at that moment.
struct LocalTime {
  Date date;
  int hour = 0;           ///< 0 to 23
  int minute = 0;         ///< 0 to 59
  int second = 0;         ///< 0 to 60 (a leap second)
  int offsetMinutes = 0;  ///< local time minus UTC, in minutes (east of Greenwich is positive)
};

/// Standard input or standard output.
enum class Stream { Input, Output };

/// How `Host::open` opens an existing file; none of them cuts it.
enum class OpenMode {
  Read,       ///< for reading only
  Write,      ///< for writing only
  ReadWrite,  ///< for reading and writing, to count it in place
};

class Host {
 public:
  virtual ~Host() = default;

  /// Opens an existing file as `mode` says, without cutting it; a directory is refused as
  /// `AccessDenied` for reading. With `through`, gives the directory the open went through, where
  /// the files kept beside it go.
  virtual Refusal open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file,
                       std::unique_ptr<Directory>* through) = 0;
  /// Opens an existing file as `mode` says, giving no directory.
  Refusal open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) {
    return open(path, mode, file, nullptr);
  }
  /// Opens standard input or standard output anew, which is a console device.
  virtual Refusal openStream(Stream stream, std::unique_ptr<File>& file) = 0;

  /// The directory that holds the real target of `path` (every link followed), where the files
  /// kept beside it go. The target need not exist; a directory on the way that does not is
  /// `PathNotFound`.
  virtual Refusal directoryBeside(const std::string& path,
                                  std::unique_ptr<Directory>& directory) = 0;

  /// Makes the replacement of the real target of `path` (open for writing as `target`, or none
  /// where it does not exist yet) in the directory beside it (see Directory::createReplacement).
  Refusal createReplacement(File* target, const std::string& path,
                            std::unique_ptr<Replacement>& replacement) {
    std::unique_ptr<Directory> directory;
    const Refusal refusal = directoryBeside(path, directory);
    return refusal != Refusal::None ? refusal : directory->createReplacement(target, replacement);
  }

  /// The identity of an existing file, or nothing.
  virtual std::optional<FileIdentity> identity(const std::string& path) = 0;
  /// The absolute path of the current directory; refused when it has been removed or cannot be
  /// named. It is read from the system once, and again only after `changeDirectory`.
  virtual Refusal currentDirectory(std::string& directory) = 0;
  /// Makes `path` (absolute, or relative to the current directory) the current directory.
  virtual Refusal changeDirectory(const std::string& path) = 0;
  /// A file object on no file that takes one of the process's file handles, as a file that is not
  /// made would: `NoFreeHandle` when none is left. Its destruction lets go of it.
  virtual Refusal holdHandle(std::unique_ptr<File>& file) = 0;
  /// The replacement files left beside the real target of `path` (see
  /// Directory::replacementsLeft); none where that directory cannot be reached.
  std::vector<std::string> replacementsLeftBeside(const std::string& path) {
    std::unique_ptr<Directory> directory;
    if (directoryBeside(path, directory) != Refusal::None) return {};
    return directory->replacementsLeft();
  }
  /// From now on, a file opened for reading keeps its access time where the system allows it.
  virtual void keepAccessTimes() = 0;

  /// Walks to `path` as an open does, from "/" and never from one user's directory or link into
  /// another user's file, directory or link (a step out of root's may lead anywhere), and tells
  /// what it passed and where it ended. `Unsafe` where a step may not be taken: the last of
  /// `walk.passed` is then the directory or link it would have been taken from. A missing file is
  /// no refusal; a missing directory on the way is `PathNotFound`.
  virtual Refusal walkTo(const std::string& path, PathWalk& walk) = 0;
  /// Opens an existing file for reading as `open` does, and tells what that open's walk (see
  /// `walkTo`) passed and reached: `walk.target` is the file `file` is open on, as the open
  /// found it, so what is judged of it is what is read. A refusal leaves in `walk.passed` what the
  /// walk had passed by then: after `Unsafe`, the last of it is the directory or link the refused
  /// step was to be taken from. A missing file is `NotFound`.
  virtual Refusal openReadWalked(const std::string& path, std::unique_ptr<File>& file,
                                 PathWalk& walk) = 0;
  /// The number of this process's effective user.
  virtual std::uint32_t effectiveUser() = 0;
  /// Takes the identity of user `user` for good, as the user database has it: its supplementary
  /// groups, its own primary group, then the user, and checks that root cannot be taken back.
  /// `refusal` is the system's, when it refused a step.
  virtual IdentitySwitch becomeUser(std::uint32_t user, Refusal& refusal) = 0;

  /// What looking at `path` tells (see PathFacts); a symbolic link at `path` is not followed.
  virtual PathFacts lookAt(const std::string& path) = 0;
  /// The names the directory `path` holds ("." and ".." left out; a symbolic link to the
  /// directory followed), read by listing it alone: nothing in it is opened. At most the names of
  /// the first few hundred KiB of its entries, so a huge directory costs no more.
  virtual Refusal namesIn(const std::string& path, std::vector<std::string>& names) = 0;
  /// The user name of this process's effective user, or its number when it has none.
  virtual std::string userName() = 0;

  /// Whether standard input or standard output is a terminal.
  virtual bool isTerminal(Stream stream) = 0;
  /// The terminal's width in columns: 80 when unknown or redirected.
  virtual int terminalWidth() = 0;
  /// Writes bytes to standard output at once; a failure is ignored.
  virtual void writeConsole(std::string_view bytes) = 0;
  /// Waits a little before the key prompt's wait.
  virtual void pause(std::chrono::milliseconds length) = 0;
  /// Discards waiting keystrokes, then waits for one keystroke, not echoed.
  virtual void awaitKey() = 0;
  /// Today's local date.
  virtual Date today() = 0;

  /// The local time now, read once for the run's history record.
  virtual LocalTime now() = 0;
};

/// The host of this process: the POSIX implementation.
Host& posixHost();

}  // namespace molven::host
