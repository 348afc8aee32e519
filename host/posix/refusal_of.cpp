// The kinds of refusal the POSIX host's errors stand for.

#include <sys/stat.h>

#include <cerrno>

#include "core/path_components.h"
#include "host/posix/refusal_of.h"

namespace molven::host::posix {

// Maps errno values to refusals: the form with a path settles only ENOENT, by looking at the
// path's directory, and leaves the rest to the plain switch.
bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Refusal refusalOf(int error, const std::string& path) {
  // The lookup's own `stat` may overwrite errno, but `error` is a copy and keeps the first
  // failure.
  if (error == ENOENT && !isDirectory(directoryOf(path))) return Refusal::PathNotFound;
  return refusalOf(error);
}

Refusal refusalOf(int error) {
  switch (error) {
    case 0: return Refusal::None;
    case ENOENT: return Refusal::NotFound;
    case ENOTDIR: return Refusal::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return Refusal::AccessDenied;
    case EROFS: return Refusal::WriteProtected;
    // `retryWithin` tries again on `SharingViolation` alone, so an error listed here counts as
    // passing.
    case EAGAIN:
    case ETXTBSY: return Refusal::SharingViolation;
    case EMFILE:
    case ENFILE: return Refusal::NoFreeHandle;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return Refusal::DiskFull;
    case EIO: return Refusal::DeviceError;
    case ENXIO:
    case ENODEV: return Refusal::DeviceUnavailable;
    // EINTR lands here too, so `writeAll` tests for it before asking.
    default: return Refusal::Other;
  }
}

}  // namespace molven::host::posix
