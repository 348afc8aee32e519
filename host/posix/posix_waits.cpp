// Locks and leases on POSIX, each taken without blocking and tried again until its bound has
// passed: a process that never lets go of a file costs the run the bound, never a hang.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include "host/own_file_names.h"
#include "host/posix/own_file.h"
#include "host/posix/posix_detail.h"
#include "host/posix/safe_path.h"
#include "host/posix/unfinished_files.h"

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

Refusal holdExclusive(int fd, std::chrono::milliseconds bound) {
  return retryWithin(bound, [fd] {
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return Refusal::None;
    // EAGAIN: another process has the file open. EACCES: neither its owner nor privileged.
    // EINVAL, ENOLCK: a file or file system that keeps no leases.
    return errno == EAGAIN || errno == EINTR ? Refusal::SharingViolation : Refusal::Unsupported;
  });
}

namespace {

/// The lock file this process holds, to be removed when it lets go of it: its directory (kept
/// open, so the removal has nothing left to resolve that could fail), its name and its handle.
struct HeldRunLock {
  std::shared_ptr<const Descriptor> directory;
  std::string name;
  int fd = -1;
};
HeldRunLock heldRunLock;

/// Whether `name` in `directory` still reaches the open file `fd`.
bool nameReaches(int directory, const std::string& name, int fd) {
  struct stat named {};
  struct stat held {};
  return ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

/// Locks the configuration file itself, which its readers can lock too.
Refusal lockConfiguration(const RealTarget& target, std::chrono::milliseconds bound, int& fd) {
  Descriptor configuration;
  struct stat status {};
  if (openRealTarget(target, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, configuration, status) !=
      Refusal::None) {
    return Refusal::None;  // no lock: reading it reports why
  }
  const Refusal refusal = lockExclusive(configuration.get(), bound);
  if (refusal == Refusal::None || refusal == Refusal::Unsupported) fd = configuration.release();
  return refusal == Refusal::Unsupported ? Refusal::None : refusal;
}

}  // namespace

Refusal lockRun(const std::string& path, bool make, std::chrono::milliseconds bound, int& fd) {
  fd = -1;
  RealTarget target;
  if (resolveRealTarget(path, target) != Refusal::None || !target.exists) return Refusal::None;
  const OwnFilePlace place{target.directory->get(), [&target](int alternative) {
                             return runLockName(target.name, alternative);
                           }};
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    Descriptor lock;
    std::string chosen;
    if (openOwnFile(place, O_RDONLY, make, lock, chosen) != Refusal::None) {
      return lockConfiguration(target, bound, fd);
    }
    // Whoever may open the lock file may hold it: no one but its owner.
    struct stat status {};
    if (make && ::fstat(lock.get(), &status) == 0 && (status.st_mode & 077) != 0) {
      ::fchmod(lock.get(), 0600);
    }
    const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now()),
                               std::chrono::milliseconds(0));
    const Refusal refusal = lockExclusive(lock.get(), left);
    if (refusal != Refusal::None && refusal != Refusal::Unsupported) return refusal;
    // The run that held it removes it as it lets go: a file no name reaches is no lock any more.
    if (!nameReaches(target.directory->get(), chosen, lock.get())) continue;
    fd = lock.release();
    if (make) {
      // An ending signal removes the lock file with the run's replacements: it is held until then.
      const EndingSignalsHeld held;
      noteUnfinished(fd, target.directory->get(), chosen);
      heldRunLock = {std::move(target.directory), std::move(chosen), fd};
    }
    return Refusal::None;
  }
}

void unlockRun(int fd) {
  if (fd < 0) return;
  if (fd == heldRunLock.fd) {
    const EndingSignalsHeld held;
    if (nameReaches(heldRunLock.directory->get(), heldRunLock.name, fd)) {
      ::unlinkat(heldRunLock.directory->get(), heldRunLock.name.c_str(), 0);
    }
    forgetUnfinished(fd);
    heldRunLock = HeldRunLock{};
  }
  ::close(fd);
}

bool holdsLease(int fd) { return ::fcntl(fd, F_GETLEASE) == F_WRLCK; }

}  // namespace molven::host::posix
