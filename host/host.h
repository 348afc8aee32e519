#pragma once
// The one narrow interface between molven and the operating system: files, users, the console,
// the terminal and the clock. Everything above this layer reaches the host only through `Host`,
// so tests can put a double under it. Its operations are primitives; what molven decides with
// them (which configuration it trusts, whose identity it takes) lives above it. Paths given here
// are canonical names (absolute, "/"-joined).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molven::host {

/// An open file of the host.
using Handle = int;

/// The kinds of refusal the channel layer tells apart. `None` means the operation succeeded.
enum class Refusal {
  None,
  NotFound,           ///< the file does not exist
  PathNotFound,       ///< a directory of the path does not exist, or is not a directory
  AccessDenied,       ///< permissions, or the name is a directory
  WriteProtected,     ///< a read-only file system
  SharingViolation,   ///< the file is locked or busy
  NoFreeHandle,       ///< the process or the system has no file handle left
  DirectoryFull,      ///< no room for a new directory entry
  DiskFull,           ///< no room for the data, or past the file-size limit
  DeviceError,        ///< a hardware-level input/output error
  DeviceUnavailable,  ///< no such device
  Unsupported,        ///< the host offers no such lock or lease for this file or this process
  Unsafe,             ///< the path steps from one user's directory or link into another user's
  Other,
};

/// Bytes moved by a read or a write, and the refusal that stopped it.
struct Transfer {
  std::size_t bytes = 0;
  Refusal refusal = Refusal::None;
};

/// What identifies a file on the host, whatever name reaches it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// A new file beside an output file's real target (a symbolic link is followed), which replaces
/// the target when it is committed.
struct Replacement {
  Handle handle = -1;
  std::string temporaryPath;
  std::string targetPath;
  Handle directory = -1;  ///< the directory of both, where the host keeps one open
};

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

/// What lies at a name, a symbolic link there not followed: something that cannot be looked at
/// exists, of no kind and no owner.
struct EntryFacts {
  bool exists = false;
  bool isRegularFile = false;
  std::uint64_t links = 0;  ///< how many names the file has
  std::uint32_t owner = 0;  ///< its owner's user number
  FileIdentity identity;
  friend bool operator==(const EntryFacts&, const EntryFacts&) = default;
};

/// How `Host::openBeside` opens a name.
enum class BesideOpen {
  Read,       ///< the file there, for reading, its access time kept where the system allows it
  Write,      ///< the file there, for writing, not cut
  CreateNew,  ///< a new, empty file of mode 0600 for writing, where nothing is at the name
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

/// The file system a file lies on, as far as other machines go.
struct FileSystem {
  /// A file system through which other machines may write the same files (NFS, SMB/CIFS, and
  /// FUSE, which may be either): a lease or an flock taken here binds this machine's processes
  /// only.
  bool shared = false;
  std::string name;  ///< its kind as the system names it ("nfs", "cifs", "smb2", "fuse"), or ""
};

/// Standard input or standard output.
enum class Stream { Input, Output };

class Host {
 public:
  virtual ~Host() = default;

  /// Opens an existing file for reading only. A directory is refused as `AccessDenied`.
  virtual Refusal openRead(const std::string& path, Handle& handle) = 0;
  /// Opens an existing file for writing only, without cutting it.
  virtual Refusal openWrite(const std::string& path, Handle& handle) = 0;
  /// Opens a new handle on standard input or standard output, which is a console device.
  virtual Refusal openStream(Stream stream, Handle& handle) = 0;
  /// Reads up to `size` bytes; 0 bytes with no refusal is the end of the file.
  virtual Transfer read(Handle handle, std::uint8_t* bytes, std::size_t size) = 0;
  /// Writes `size` bytes; fewer stored with no refusal is a short write.
  virtual Transfer write(Handle handle, const std::uint8_t* bytes, std::size_t size) = 0;
  /// True when the handle names a character device, a FIFO or a socket: a stream of bytes rather
  /// than a file on a disk.
  virtual bool isDeviceOrPipe(Handle handle) = 0;
  /// True when the handle names a regular file: not a FIFO, a socket, a device or a directory.
  virtual bool isRegularFile(Handle handle) = 0;
  virtual Refusal close(Handle handle) = 0;

  /// Makes a new, empty file in the directory of the real target of `path` (open for writing as
  /// `target`), with the target's permission bits; with `target` -1, for a target that does not
  /// exist yet, with normal permissions, and the commit puts it in place.
  virtual Refusal createReplacement(Handle target, const std::string& path,
                                    Replacement& replacement) = 0;
  /// Makes the replacement's bytes durable, closes it, renames it over its target and makes the
  /// rename durable. It is closed whatever the outcome; on a refusal before the rename it is
  /// removed and the target stays as it was. A refused sync of the directory comes after the
  /// rename: the target then holds the new bytes, which a crash of the system may still undo.
  virtual Refusal commitReplacement(const Replacement& replacement) = 0;
  /// Closes and removes the replacement; its target stays as it was.
  virtual void discardReplacement(const Replacement& replacement) = 0;

  /// Opens an existing file for reading and writing, without cutting it, to count it in place.
  virtual Refusal openReadWrite(const std::string& path, Handle& handle) = 0;
  /// Takes an exclusive advisory lock (flock) on an open file, waiting up to `bound` while another
  /// process holds one: `SharingViolation` once the bound has passed, `Unsupported` where the file
  /// system takes no lock. The lock lasts until the handle is closed.
  virtual Refusal lockExclusive(Handle handle, std::chrono::milliseconds bound) = 0;
  /// Holds every other opener of a regular file back (a write lease): it succeeds only while no
  /// other process has the file open, and then a new open of it waits until the handle is closed.
  /// Tried once, never waited for: `SharingViolation` while another process has the file open,
  /// `Unsupported` where no lease can be had (the process neither owns the file nor has the
  /// privilege, or the file system keeps no leases).
  virtual Refusal holdExclusive(Handle handle) = 0;
  /// Whether the lease `holdExclusive` took on the handle is still held, with no break of it under
  /// way: from the moment a process opens the file, the kernel gives the lease up to
  /// lease-break-time before it breaks it.
  virtual bool stillHeldExclusive(Handle handle) = 0;
  /// Where the handle's read position lies within a hole (a range the file system keeps no data
  /// for, which reads as 0x00), moves it to the hole's end -- the next data, or the end of the file
  /// -- and gives the bytes passed over in `skipped`; 0 elsewhere, and where the file system cannot
  /// tell.
  virtual Refusal skipHole(Handle handle, std::uint64_t& skipped) = 0;
  /// The file system an open file lies on.
  virtual FileSystem fileSystemOf(Handle handle) = 0;
  /// The size of an open file in bytes.
  virtual Refusal sizeOf(Handle handle, std::uint64_t& size) = 0;
  /// Reads up to `size` bytes at `offset`, leaving the handle's position where it was.
  virtual Transfer readAt(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                          std::size_t size) = 0;
  /// Writes `size` bytes at `offset`, leaving the handle's position where it was. A write that the
  /// file-size limit would cut is refused as `DiskFull` with nothing written.
  virtual Transfer writeAt(Handle handle, std::uint64_t offset, const std::uint8_t* bytes,
                           std::size_t size) = 0;
  /// Makes `length` bytes from `offset` read as 0x00, in one step where the file system can punch
  /// a hole, else by writing zeros.
  virtual Refusal zeroRange(Handle handle, std::uint64_t offset, std::uint64_t length) = 0;
  /// Cuts the file to `length` bytes.
  virtual Refusal truncateAt(Handle handle, std::uint64_t length) = 0;
  /// Sets room aside for the first `length` bytes of the file, changing neither a byte nor its
  /// size, so that writing them then finds the disk full no more: `DiskFull` when there is no
  /// room. A file system that sets nothing aside is no refusal.
  virtual Refusal reserve(Handle handle, std::uint64_t length) = 0;
  /// Makes the file's bytes and size durable.
  virtual Refusal sync(Handle handle) = 0;
  /// The directory that holds the real target of `beside` (every link followed), as an absolute
  /// name, and the target's name in it: where the files kept beside a file go. Where a file was
  /// last opened by the name `beside`, the directory that open went through, and the name it
  /// opened. The target need not exist; a directory on the way that does not is `PathNotFound`.
  virtual Refusal placeBeside(const std::string& beside, std::string& directory,
                              std::string& name) = 0;
  /// What lies at each of `names` in the directory of `placeBeside`, in their order, a link there
  /// not followed: one look for all of them.
  virtual Refusal lookBeside(const std::string& beside, const std::vector<std::string>& names,
                             std::vector<EntryFacts>& facts) = 0;
  /// Opens `name` in the directory of `placeBeside` as `how` says, never following a link, and
  /// gives what the open reached (`opened`). `CreateNew` where the name is taken is `Unsafe`; no
  /// room in the directory is `DirectoryFull`.
  virtual Refusal openBeside(const std::string& beside, const std::string& name, BesideOpen how,
                             Handle& handle, EntryFacts& opened) = 0;
  /// Removes `name` from the directory of `placeBeside`, if it is there.
  virtual void removeBeside(const std::string& beside, const std::string& name) = 0;
  /// Moves what lies at `name` in the directory of `placeBeside` aside: renames it, never over
  /// anything, to a free name of its own beside it (see setAsidePrefix), given as `setAside`, so
  /// that `name` is free. Only where this process's user owns that directory or is root, and may
  /// add to it (`AccessDenied` elsewhere); `NotFound` when nothing lies at `name`.
  virtual Refusal moveAsideBeside(const std::string& beside, const std::string& name,
                                  std::string& setAside) = 0;
  /// Whether `moveAsideBeside` may move what lies beside `beside` now, without moving anything:
  /// `AccessDenied` where it may not.
  virtual Refusal probeMoveAside(const std::string& beside) = 0;

  /// The identity of an existing file, or nothing.
  virtual std::optional<FileIdentity> identity(const std::string& path) = 0;
  /// The identity of an open file, or nothing when the host cannot tell.
  virtual std::optional<FileIdentity> identityOf(Handle handle) = 0;
  /// The absolute path of the current directory; refused when it has been removed or cannot be
  /// named.
  virtual Refusal currentDirectory(std::string& directory) = 0;
  /// Makes `path` (absolute, or relative to the current directory) the current directory.
  virtual Refusal changeDirectory(const std::string& path) = 0;
  /// Whether a new file could be made beside the real target of `path` (a symbolic link is
  /// followed) now, without making it: the directory exists and this process may add to it.
  virtual Refusal probeCreate(const std::string& path) = 0;
  /// The most bytes a new file beside the real target of `path` could take now, without making
  /// it: the room the file system there leaves this process, in whole blocks, and no more than the
  /// process's file-size limit. A file system that tells no room sets no bound.
  virtual Refusal roomBeside(const std::string& path, std::uint64_t& room) = 0;
  /// A handle on no file that takes one of the process's file handles, as a file that is not made
  /// would: `NoFreeHandle` when none is left. `close` lets go of it.
  virtual Refusal holdHandle(Handle& handle) = 0;
  /// The absolute names of the replacement files beside the real target of `path` that a run
  /// takes for molven's own and removes before it makes a new one (createReplacement): files that
  /// earlier runs left. A look alone; none where the directory cannot be read.
  virtual std::vector<std::string> replacementsLeftBeside(const std::string& path) = 0;
  /// Takes the run lock of the board whose configuration file is `path`: the write lock of an open
  /// file description (which no `flock` binds, and NFS and SMB carry to their server) on
  /// ".NAME.molven-lock" beside the configuration's real target, a file of this process's user
  /// that no other user may open (mode 0600), so that only that user can hold the lock. It waits up
  /// to `bound` while another process holds it, whatever other runs do to the file's name meanwhile
  /// (a name made or removed since it was looked at is looked at again): `SharingViolation` once
  /// the bound has passed. With `make`, a missing lock file is made (and removed again by
  /// `unlockRun`); something else at its first name (another user's file, a link) is moved aside
  /// where this process's user owns the directory or is root, else passed over for the next of its
  /// names, as a journal's are. Where no lock file can be had (none is to be made, the directory
  /// takes no new file, every name is taken) the configuration file itself is locked: the same way
  /// where this process may write it, else with an exclusive flock, which any reader of it can take
  /// too. Without `make`, where no lock file exists and a run could make one, no lock is taken: no
  /// run is under way. A configuration that cannot be reached takes no lock (`handle` -1): reading
  /// it reports why; where the file system takes no lock, `handle` holds nothing.
  virtual Refusal lockRun(const std::string& path, bool make, std::chrono::milliseconds bound,
                          Handle& handle) = 0;
  /// Lets go of the run lock `lockRun` took: the lock file it made is removed first, so a run
  /// leaves the board's directory as it found it.
  virtual void unlockRun(Handle handle) = 0;
  /// From now on, a file opened for reading keeps its access time where the system allows it.
  virtual void keepAccessTimes() = 0;

  /// Walks to `path` as an open does, from "/" and never from one user's directory or link into
  /// another user's file, directory or link (a step out of root's may lead anywhere), and tells
  /// what it passed and where it ended. `Unsafe` where a step may not be taken: the last of
  /// `walk.passed` is then the directory or link it would have been taken from. A missing file is
  /// no refusal; a missing directory on the way is `PathNotFound`.
  virtual Refusal walkTo(const std::string& path, PathWalk& walk) = 0;
  /// Opens an existing file for reading as `openRead` does, and tells what that open's walk (see
  /// `walkTo`) passed and reached: `walk.target` is the file the handle is open on, as the open
  /// found it, so what is judged of it is what is read. A refusal leaves in `walk.passed` what the
  /// walk had passed by then: after `Unsafe`, the last of it is the directory or link the refused
  /// step was to be taken from. A missing file is `NotFound`.
  virtual Refusal openReadWalked(const std::string& path, Handle& handle, PathWalk& walk) = 0;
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
