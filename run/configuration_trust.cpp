#include "run/configuration_trust.h"

#include "core/refusal_failure.h"
#include "host/path_components.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

using host::Distrust;
using host::Refusal;

/// The sticky bit and the write bits of a file's group and of others.
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kWritableByOthers = 00022;

/// Walks to `path`; a step into another user's file, directory or link is told in `distrust`,
/// from the directory or link it was to be taken from.
Refusal walkNoting(Run& run, const std::string& path, host::PathWalk& walk) {
  const Refusal refusal = run.host.walkTo(path, walk);
  if (refusal == Refusal::Unsafe && !walk.passed.empty()) {
    const host::WalkStep& from = walk.passed.back();
    run.distrust = {Distrust::Reason::UnsafeStep, from.path, from.owner, run.host.effectiveUser()};
  }
  return refusal;
}

/// Whether anyone but its owner may write the step: a directory with the sticky bit lets no one
/// but a file's owner remove or replace it.
bool writableByOthers(const host::WalkStep& step) {
  return (step.mode & kWritableByOthers) != 0 && !(step.isDirectory && (step.mode & kSticky) != 0);
}

/// Whether `step` keeps the configuration as safe as the user `runAs` is: it belongs to that user
/// or root, and nobody else may write it (a link's own bits mean nothing). `distrust` tells why
/// not.
bool trusted(const host::WalkStep& step, std::uint32_t runAs, Distrust& distrust) {
  if (step.owner != 0 && step.owner != runAs) {
    distrust = {Distrust::Reason::OwnedByAnother, step.path, step.owner, runAs};
    return false;
  }
  if (!step.isLink && writableByOthers(step)) {
    distrust = {Distrust::Reason::WritableByOthers, step.path, step.owner, runAs};
    return false;
  }
  return true;
}

/// Run by root, takes the identity of the board's owner: the owner of the directory holding the
/// configuration `path`, or, where root owns that directory, of the file (a link followed).
Refusal takeOwnersIdentity(Run& run, const std::string& path) {
  if (run.host.effectiveUser() != 0) return Refusal::None;
  host::PathWalk directory;
  if (const Refusal refusal = walkNoting(run, host::directoryOf(path), directory);
      refusal != Refusal::None) {
    return refusal;
  }
  if (!directory.exists || !directory.target.isDirectory) return Refusal::PathNotFound;
  host::PathWalk file;
  if (const Refusal refusal = walkNoting(run, path, file); refusal != Refusal::None) {
    return refusal;
  }
  const std::uint32_t owner =
      directory.target.owner != 0 || !file.exists ? directory.target.owner : file.target.owner;
  if (owner == 0) return Refusal::None;
  Refusal refusal = Refusal::None;
  switch (run.host.becomeUser(owner, refusal)) {
    case host::IdentitySwitch::Done: return Refusal::None;
    case host::IdentitySwitch::UnknownUser:
      run.distrust = {Distrust::Reason::OwnerUnknown, path, owner, owner};
      return Refusal::AccessDenied;
    case host::IdentitySwitch::Refused:
      run.distrust = {Distrust::Reason::IdentityRefused, path, owner, owner};
      return refusal;
    case host::IdentitySwitch::RootKept:
      run.distrust = {Distrust::Reason::RootKept, path, owner, owner};
      return Refusal::AccessDenied;
  }
  return Refusal::AccessDenied;
}

/// Whether the configuration `path` is as safe as the user the run is made as: the real file and
/// every directory and link on the way to it (see trusted()). A missing file is no refusal.
Refusal checkOwnerAlone(Run& run, const std::string& path) {
  host::PathWalk walk;
  if (const Refusal refusal = walkNoting(run, path, walk); refusal != Refusal::None) {
    return refusal;
  }
  const std::uint32_t runAs = run.host.effectiveUser();
  for (const host::WalkStep& step : walk.passed) {
    if (!trusted(step, runAs, run.distrust)) return Refusal::Unsafe;
  }
  if (walk.exists && !trusted(walk.target, runAs, run.distrust)) return Refusal::Unsafe;
  return Refusal::None;
}

}  // namespace

void trustConfiguration(Run& run, const Text& path, const Where& where) {
  std::string directory;
  Refusal refusal = run.host.currentDirectory(directory);
  if (refusal != Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  }
  const Text name = canonicalPath(path, directory, where);
  refusal = takeOwnersIdentity(run, name);
  if (refusal == Refusal::None) refusal = checkOwnerAlone(run, name);
  if (refusal != Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);  // part of its open
  }
}

}  // namespace molven
