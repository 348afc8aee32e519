#pragma once
// Why the host refused an operation, as the run tells refusals apart: the host gives one, and the
// refusal table (refusal_failure.h) makes it the failure the run ends with.

namespace molven {

/// The kinds of refusal the run tells apart. `None` means the operation succeeded.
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

}  // namespace molven
