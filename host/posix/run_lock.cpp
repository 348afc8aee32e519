// The run lock on POSIX: an flock on a file of the run's own beside the configuration.

#include "host/posix/run_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "host/own_file_names.h"
#include "host/posix/ending_signals.h"
#include "host/posix/locks_and_leases.h"
#include "host/posix/own_file.h"
#include "host/posix/safe_path.h"

namespace molven::host::posix {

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

}  // namespace molven::host::posix
