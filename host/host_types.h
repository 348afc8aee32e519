#pragma once
// The values the host's operations and its files give: a refusal, what a transfer moved, what
// identifies a file, and the file system one lies on.

#include <cstddef>
#include <cstdint>
#include <string>

namespace molven::host {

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

/// The file system a file lies on, as far as other machines go.
struct FileSystem {
  /// A file system through which other machines may write the same files (NFS, SMB/CIFS, and
  /// FUSE, which may be either): a lease or an flock taken here binds this machine's processes
  /// only.
  bool shared = false;
  std::string name;  ///< its kind as the system names it ("nfs", "cifs", "smb2", "fuse"), or ""
};

}  // namespace molven::host
