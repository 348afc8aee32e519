// Locks and leases on POSIX, each taken without blocking: a lock is tried again until its bound
// has passed, so a process that never lets go of a file costs the run the bound, never a hang; a
// lease is tried once, so a process that keeps a file open costs the run nothing.

#include "host/posix/locks_and_leases.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "host/posix/refusal_of.h"

namespace molven::host::posix {
namespace {

/// Calls `attempt` until it gives something other than `Refusal::SharingViolation` or until
/// `bound` has passed, pausing a little between tries (up to a millisecond: on a busy board the
/// moments when no door has its counter open are short).
template <class Attempt>
Refusal retryWithin(std::chrono::milliseconds bound, Attempt attempt) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + bound;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const Refusal refusal = attempt();
    if (refusal != Refusal::SharingViolation || Clock::now() >= deadline) return refusal;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::microseconds(1000));
  }
}

}  // namespace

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
