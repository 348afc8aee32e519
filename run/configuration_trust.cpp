#include "run/configuration_trust.h"

#include <memory>

#include "core/path_components.h"
#include "core/refusal_failure.h"

namespace molven {
namespace {

using host::Refusal;

/// The sticky bit and the write bits of a file's group and of others.
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kWritableByOthers = 00022;

/// Notes in `distrust` why a walk that ended with `refusal` was refused, where it was refused for
/// a step into another user's file, directory or link: from the directory or link the step was to
/// be taken from.
void noteUnsafeStep(Run& run, Refusal refusal, const host::PathWalk& walk) {
  if (refusal == Refusal::Unsafe && !walk.passed.empty()) {
    const host::WalkStep& from = walk.passed.back();
    run.distrust = {Distrust::Reason::UnsafeStep, from.path, from.owner, run.host.effectiveUser()};
  }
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

/// Whether every step the walk passed, and the file it reached, keeps the configuration as safe as
/// the user `runAs` is (see trusted()). `distrust` tells why not, at the first step that does not.
bool walkTrusted(const host::PathWalk& walk, std::uint32_t runAs, Distrust& distrust) {
  for (const host::WalkStep& step : walk.passed) {
    if (!trusted(step, runAs, distrust)) return false;
  }
  return trusted(walk.target, runAs, distrust);
}

/// Whether nobody but root and `user` can add a name to the directory or link `step`: a link, or a
/// directory of one of them that neither its group nor others may write (the sticky bit lets them
/// add names all the same).
bool namedOnlyBy(const host::WalkStep& step, std::uint32_t user) {
  return !step.isDirectory ||
         ((step.owner == 0 || step.owner == user) && (step.mode & kWritableByOthers) == 0);
}

/// Whose board the configuration is that the walk `file` reached, its name in the directory
/// `directory`: the directory's owner; where that is root, the file's owner when only that owner
/// or root could have put the file there (the directory and every directory after it on the way
/// are named only by them); else root.
std::uint32_t boardOwner(const host::PathWalk& file, const std::string& directory) {
  auto step = file.passed.begin();
  while (step != file.passed.end() && !(step->isDirectory && step->path == directory)) ++step;
  if (step == file.passed.end()) return 0;  // the walk went another way: trust root's alone
  if (step->owner != 0 || !file.exists) return step->owner;
  const std::uint32_t owner = file.target.owner;
  for (; step != file.passed.end(); ++step) {
    if (!namedOnlyBy(*step, owner)) return 0;
  }
  return owner;
}

/// Run by root, takes the identity of the board's owner (see boardOwner), as the user database
/// has it, for good.
Refusal takeOwnersIdentity(Run& run, const std::string& path) {
  if (run.host.effectiveUser() != 0) return Refusal::None;
  host::PathWalk file;
  if (const Refusal refusal = run.host.walkTo(path, file); refusal != Refusal::None) {
    noteUnsafeStep(run, refusal, file);
    return refusal;
  }
  const std::uint32_t owner = boardOwner(file, directoryOf(path));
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

/// Opens the configuration `path` for reading, and keeps the open only when what it passed and
/// reached is as safe as the user the run is made as (see trusted()).
Refusal openTrusted(Run& run, const std::string& path, std::unique_ptr<host::File>& file) {
  host::PathWalk walk;
  const Refusal refusal = run.host.openReadWalked(path, file, walk);
  noteUnsafeStep(run, refusal, walk);
  if (refusal != Refusal::None) return refusal;
  if (walkTrusted(walk, run.host.effectiveUser(), run.distrust)) return Refusal::None;
  file.reset();
  return Refusal::Unsafe;
}

}  // namespace

void openConfiguration(Run& run, const Text& path, std::int16_t channel, const Where& where) {
  const CheckedOpen checked = run.channels.checkOpen(path, channel, -1, OpenMode::Input, where);
  std::unique_ptr<host::File> file;
  Refusal refusal = takeOwnersIdentity(run, checked.name);
  if (refusal == Refusal::None) refusal = openTrusted(run, checked.name, file);
  if (refusal != Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);  // part of its open
  }
  run.configurationKey = FileKey{checked.name, file->identity()};
  run.channels.openInputOn(checked, channel, std::move(file), std::nullopt, where);
}

}  // namespace molven
