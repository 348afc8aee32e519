// Locks and leases on POSIX, each taken without blocking: a lock is tried again until its bound
// has passed, so a process that never lets go of a file costs the run the bound, never a hang; a
// lease is tried once, so a process that keeps a file open costs the run nothing.

#include "host/posix/locks_and_leases.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "host/posix/refusal_of.h"
#include "host/posix/retry_within.h"

namespace molven::host::posix {

Refusal lockExclusive(int fd, std::chrono::milliseconds bound) {
  return retryWithin(bound, [fd] {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Refusal::None;
    switch (errno) {
      case EWOULDBLOCK:
      case EINTR: return Refusal::SharingViolation;
      case ENOLCK:
      case EINVAL:
      case EOPNOTSUPP: return Refusal::Unsupported;
      default: return refusalOf(errno, "");
    }
  });
}

Refusal holdExclusive(int fd) {
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return Refusal::None;
  // EAGAIN: another process has the file open. EACCES: neither its owner nor privileged.
  // EINVAL, ENOLCK: a file or file system that keeps no leases.
  return errno == EAGAIN ? Refusal::SharingViolation : Refusal::Unsupported;
}

bool holdsLease(int fd) { return ::fcntl(fd, F_GETLEASE) == F_WRLCK; }

}  // namespace molven::host::posix
