// The run lock on POSIX: an open file description lock on a file of the run's own beside the
// configuration. Whatever run makes or removes that file meanwhile, a run looks at its names
// again and waits for the lock of the file they reach; it never takes another name because of
// another run.

#include "host/posix/run_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/own_file_names.h"
#include "host/posix/description_lock.h"
#include "host/posix/descriptor_file.h"
#include "host/posix/ending_signals.h"
#include "host/posix/entry_facts.h"
#include "host/posix/locks_and_leases.h"
#include "host/posix/own_file.h"
#include "host/posix/safe_path.h"
#include "host/posix/set_aside.h"

namespace molven::host::posix {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kConfigurationFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

/// Whether `name` in `directory` still reaches the open file `fd`.
bool nameReaches(int directory, const std::string& name, int fd) {
  struct stat named {};
  struct stat held {};
  return ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

/// The time left until `deadline`, none once it has passed.
std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                  std::chrono::milliseconds(0));
}

/// Opens the configuration for writing where this process may, and takes its write lock there
/// (`opened` set); the refusal of the open where it may not (`opened` not set).
Refusal lockConfigurationForWriting(const RealTarget& target, std::chrono::milliseconds bound,
                                    Descriptor& configuration, bool& opened) {
  struct stat status {};
  opened =
      openRealTarget(target, O_RDWR | kConfigurationFlags, configuration, status) == Refusal::None;
  return opened ? lockDescription(configuration.get(), bound) : Refusal::AccessDenied;
}

/// Locks the configuration file itself: with the lock a lock file takes where this process may
/// write it, which no reader's `flock` binds; else with an exclusive flock, which any reader of
/// it can take too.
Refusal lockConfiguration(const RealTarget& target, std::chrono::milliseconds bound,
                          std::unique_ptr<File>& held) {
  Descriptor configuration;
  bool opened = false;
  Refusal refusal = lockConfigurationForWriting(target, bound, configuration, opened);
  if (!opened) {
    struct stat status {};
    if (openRealTarget(target, O_RDONLY | kConfigurationFlags, configuration, status) !=
        Refusal::None) {
      return Refusal::None;  // no lock: reading it reports why
    }
    refusal = lockExclusive(configuration.get(), bound);
  }
  if (refusal == Refusal::None || refusal == Refusal::Unsupported) {
    held = std::make_unique<PosixFile>(configuration.get());
    configuration.release();
  }
  return refusal == Refusal::Unsupported ? Refusal::None : refusal;
}

/// Moves aside what lies at the lock's first name `name`, which is not molven's, while holding the
/// configuration's write lock: two runs that both saw it never both move it, for the second finds
/// the lock file of the first there and leaves it. `None` when the name is to be looked at again;
/// `SharingViolation` when another run held the configuration past `bound`; else nothing is moved
/// (this process may not move aside there, or may not write the configuration).
Refusal moveAsideFirstName(const RealTarget& target, const std::string& name,
                           std::chrono::milliseconds bound) {
  if (!mayMoveAsideIn(target.directory->get())) return Refusal::AccessDenied;
  Descriptor guard;
  bool opened = false;
  if (const Refusal refusal = lockConfigurationForWriting(target, bound, guard, opened);
      refusal != Refusal::None) {
    return refusal == Refusal::SharingViolation ? refusal : Refusal::AccessDenied;
  }
  const int directory = target.directory->get();
  const EntryFacts now = lookAtEntries(directory, {name}).front();
  if (!now.exists || isOwnFile(now, ::geteuid())) return Refusal::None;  // moved or made meanwhile
  std::string setAside;
  return moveAside(directory, name, setAside);
}

/// Whether a run could make a lock file at one of the names of `place` now: the directory takes a
/// new file from this process, and a name is free or what lies at the first may be moved aside.
bool runCouldMakeOne(const OwnFilePlace& place) {
  if (::faccessat(place.directory, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  if (mayMoveAsideIn(place.directory)) return true;
  std::vector<std::string> names;
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    names.push_back(place.name(alternative));
  }
  const std::vector<EntryFacts> seen = lookAtEntries(place.directory, names);
  return std::any_of(seen.begin(), seen.end(), [](const EntryFacts& f) { return !f.exists; });
}

/// The lock file a run made and holds, removed as it lets go of it, before it closes it: its
/// directory is kept open, so the removal has nothing left to resolve that could fail.
class MadeRunLock final : public PosixFile {
 public:
  MadeRunLock(int fd, std::shared_ptr<const Descriptor> directory, std::string name)
      : PosixFile(fd), directory_(std::move(directory)), name_(std::move(name)) {}
  ~MadeRunLock() override { remove(); }
  Refusal close() override {
    remove();
    return PosixFile::close();
  }

 private:
  void remove() {
    const int fd = descriptor();
    if (fd < 0) return;
    const EndingSignalsHeld held;
    if (nameReaches(directory_->get(), name_, fd)) ::unlinkat(directory_->get(), name_.c_str(), 0);
    forgetUnfinished(fd);
  }

  std::shared_ptr<const Descriptor> directory_;
  std::string name_;
};

/// Keeps the lock file `name` in `directory`, locked as `lock`, as the run's (`held`): where the
/// run made the file (`made`), it is removed as the run lets go of it.
void keepHeld(Descriptor& lock, std::shared_ptr<const Descriptor> directory,
              const std::string& name, bool made, std::unique_ptr<File>& held) {
  if (!made) {
    held = std::make_unique<PosixFile>(lock.get());
    lock.release();
    return;
  }
  const int directoryFd = directory->get();
  try {
    held = std::make_unique<MadeRunLock>(lock.get(), std::move(directory), name);
  } catch (...) {
    // The run that cannot hold it lets go of it as it would have: the file goes with it.
    if (nameReaches(directoryFd, name, lock.get())) ::unlinkat(directoryFd, name.c_str(), 0);
    throw;
  }
  const int fd = lock.release();
  // An ending signal removes the lock file with the run's replacements: it is held until then.
  const EndingSignalsHeld signalsHeld;
  noteUnfinished(fd, directoryFd, name);
}

}  // namespace

Refusal lockRun(WalkedDirectories& walked, const std::string& path, bool make,
                std::chrono::milliseconds bound, std::unique_ptr<File>& held) {
  held.reset();
  RealTarget target;
  if (walked.resolve(path, target) != Refusal::None || !target.exists) return Refusal::None;
  const int directory = target.directory->get();
  OwnFilePlace place{directory,
                     [&target](int alternative) { return runLockName(target.name, alternative); },
                     make};
  const auto deadline = Clock::now() + bound;
  int movesLeft = kAlternativeNames;  // a name made again as fast as it is moved costs no more
  for (;;) {
    Descriptor lock;
    std::string chosen;
    const Refusal found = openOwnFile(place, O_RDWR, make, lock, chosen);
    if (found == Refusal::SharingViolation) {
      if (Clock::now() >= deadline) return found;
      continue;  // another run made or removed its lock file meanwhile: look again
    }
    if (found == Refusal::Unsafe && place.keepsFirstName) {
      const Refusal moved = moveAsideFirstName(target, chosen, leftUntil(deadline));
      if (moved == Refusal::SharingViolation) return moved;
      // Else, or where it is made again and again, its names are passed over.
      place.keepsFirstName = moved == Refusal::None && --movesLeft > 0;
      continue;
    }
    if (found == Refusal::NotFound && runCouldMakeOne(place)) {
      return Refusal::None;  // a run would make a lock file here: none is under way
    }
    if (found != Refusal::None) return lockConfiguration(target, leftUntil(deadline), held);
    // Whoever may open the lock file may hold it: no one but its owner.
    struct stat status {};
    if (make && ::fstat(lock.get(), &status) == 0 && (status.st_mode & 077) != 0) {
      ::fchmod(lock.get(), 0600);
    }
    const Refusal refusal = lockDescription(lock.get(), leftUntil(deadline));
    if (refusal != Refusal::None && refusal != Refusal::Unsupported) return refusal;
    // The run that held it removes it as it lets go: a file no name reaches is no lock any more.
    if (!nameReaches(directory, chosen, lock.get())) continue;
    keepHeld(lock, std::move(target.directory), chosen, make, held);
    return Refusal::None;
  }
}

}  // namespace molven::host::posix
