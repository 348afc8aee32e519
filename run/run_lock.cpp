#include "run/run_lock.h"

#include <algorithm>
#include <optional>

#include "host/own_file_names.h"
#include "run/own_file_chooser.h"

namespace molven {
namespace {

using Clock = std::chrono::steady_clock;
using host::Refusal;

/// The time left until `deadline`, none once it has passed.
std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                  std::chrono::milliseconds(0));
}

/// Whether `name` in `directory` still reaches the open file `file`.
bool nameReaches(host::Directory& directory, const std::string& name, host::File& file) {
  const std::optional<host::FileIdentity> identity = file.identity();
  return identity && directory.reaches(name, *identity);
}

/// Opens the configuration for writing where this process may, and takes its write lock there
/// (`opened` set); `AccessDenied` where it may not (`opened` not set).
Refusal lockConfigurationForWriting(host::Directory& directory, std::chrono::milliseconds bound,
                                    std::unique_ptr<host::File>& configuration, bool& opened) {
  host::EntryFacts facts;
  opened = directory.open(directory.targetName(), host::BesideOpen::Write, configuration, facts) ==
           Refusal::None;
  return opened ? configuration->lockDescription(bound) : Refusal::AccessDenied;
}

/// Locks the configuration file itself: with the lock a lock file takes where this process may
/// write it, which no reader's `flock` binds; else with an exclusive flock, which any reader of
/// it can take too.
Refusal lockConfiguration(host::Directory& directory, std::chrono::milliseconds bound,
                          std::unique_ptr<host::File>& held) {
  std::unique_ptr<host::File> configuration;
  bool opened = false;
  Refusal refusal = lockConfigurationForWriting(directory, bound, configuration, opened);
  if (!opened) {
    host::EntryFacts facts;
    if (directory.open(directory.targetName(), host::BesideOpen::Read, configuration, facts) !=
        Refusal::None) {
      return Refusal::None;  // no lock: reading it reports why
    }
    refusal = configuration->lock(bound);
  }
  if (refusal == Refusal::None || refusal == Refusal::Unsupported) held = std::move(configuration);
  return refusal == Refusal::Unsupported ? Refusal::None : refusal;
}

/// Moves aside what lies at the lock's first name, which is not molven's, while holding the
/// configuration's write lock: two runs that both saw it never both move it, for the second finds
/// the lock file of the first there and leaves it. `None` when the names are to be looked at
/// again; `SharingViolation` when another run held the configuration past `bound`; else nothing
/// is moved (this process may not move aside there, or may not write the configuration).
Refusal moveAsideFirstName(OwnFileChooser& names, host::Directory& directory,
                           std::chrono::milliseconds bound) {
  if (directory.probeMoveAside() != Refusal::None) return Refusal::AccessDenied;
  std::unique_ptr<host::File> guard;
  bool opened = false;
  if (const Refusal refusal = lockConfigurationForWriting(directory, bound, guard, opened);
      refusal != Refusal::None) {
    return refusal == Refusal::SharingViolation ? refusal : Refusal::AccessDenied;
  }
  if (const Refusal refusal = names.lookAt(0); refusal != Refusal::None) return refusal;
  if (names.isFree(0) || names.isOwn(0)) return Refusal::None;  // moved or made meanwhile
  return names.moveAside(0);
}

/// Whether a run could make a lock file at one of the names now: the directory takes a new file
/// from this process, and a name is free or what lies at the first may be moved aside.
bool runCouldMakeOne(OwnFileChooser& names, host::Directory& directory) {
  if (directory.probeCreate() != Refusal::None) return false;
  if (directory.probeMoveAside() == Refusal::None) return true;
  if (names.look() != Refusal::None) return false;
  for (std::size_t n = 0; n < names.count(); ++n) {
    if (names.isFree(n)) return true;
  }
  return false;
}

/// `SharingViolation` for a name that changed between its look and its open or make (another run
/// made or removed its file meanwhile: look again), else `refusal`.
Refusal changedIsSharing(Refusal refusal) {
  return refusal == Refusal::NotFound || refusal == Refusal::Unsafe ? Refusal::SharingViolation
                                                                    : refusal;
}

/// Opens the first lock file of molven's own among the names (one under any name is taken before
/// a new one is made), for writing; with `make` and none found, makes one under the first name
/// that is free (the first name, with `keepsFirstName`). `chosen` gets the name used.
/// `SharingViolation` when a name changed between its look and its open or make: look again.
/// `NotFound` when none is found and none is to be made; `Unsafe` when every name holds something
/// else (the first, with `keepsFirstName`); else the refusal of the open or the make.
Refusal openLockFile(OwnFileChooser& names, bool make, bool keepsFirstName,
                     std::unique_ptr<host::File>& lock, std::size_t& chosen) {
  if (const Refusal refusal = names.look(); refusal != Refusal::None) return refusal;
  chosen = names.firstOwn();
  if (chosen < names.count()) {
    return changedIsSharing(names.openSeen(chosen, host::BesideOpen::Write, lock));
  }
  if (!make) return Refusal::NotFound;
  const std::size_t last = keepsFirstName ? 1 : names.count();
  for (chosen = 0; chosen < last; ++chosen) {
    if (names.isFree(chosen)) return changedIsSharing(names.make(chosen, lock));
  }
  chosen = 0;
  return Refusal::Unsafe;
}

}  // namespace

Refusal lockRun(host::Host& host, const std::string& path, LockFileUse use,
                std::chrono::milliseconds bound, std::unique_ptr<host::File>& lock) {
  lock.reset();
  std::unique_ptr<host::Directory> directory;
  if (host.directoryBeside(path, directory) != Refusal::None || !directory->targetFound()) {
    return Refusal::None;
  }
  const bool make = use == LockFileUse::Make;
  OwnFileChooser names(host, *directory, host::runLockName);
  bool keepsFirstName = make;
  const auto deadline = Clock::now() + bound;
  // A name made again as fast as it is moved costs no more than its names.
  int movesLeft = host::kAlternativeNames;
  for (;;) {
    std::unique_ptr<host::File> file;
    std::size_t chosen = 0;
    const Refusal found = openLockFile(names, make, keepsFirstName, file, chosen);
    if (found == Refusal::SharingViolation) {
      if (Clock::now() >= deadline) return found;
      continue;  // another run made or removed its lock file meanwhile: look again
    }
    if (found == Refusal::Unsafe && keepsFirstName) {
      const Refusal moved = moveAsideFirstName(names, *directory, leftUntil(deadline));
      if (moved == Refusal::SharingViolation) return moved;
      // Else, or where it is made again and again, its names are passed over.
      keepsFirstName = moved == Refusal::None && --movesLeft > 0;
      continue;
    }
    if (found == Refusal::NotFound && runCouldMakeOne(names, *directory)) {
      // A run would make a lock file here: none is under way, and the check holds a handle
      // where a run would hold its lock.
      return host.holdHandle(lock);
    }
    if (found != Refusal::None) return lockConfiguration(*directory, leftUntil(deadline), lock);
    // Whoever may open the lock file may hold it: no one but its owner.
    if (make) file->closeToOthers();
    const Refusal refusal = file->lockDescription(leftUntil(deadline));
    if (refusal != Refusal::None && refusal != Refusal::Unsupported) return refusal;
    // The run that held it removes it as it lets go: a file no name reaches is no lock any more.
    if (!nameReaches(*directory, names.name(chosen), *file)) continue;
    if (make) directory->removeWhenLetGo(names.name(chosen), file);
    lock = std::move(file);
    return Refusal::None;
  }
}

}  // namespace molven
