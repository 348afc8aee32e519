#include "host/posix/beside_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/path_components.h"
#include "host/posix/entry_facts.h"
#include "host/posix/refusal_of.h"
#include "host/posix/safe_path.h"
#include "host/posix/set_aside.h"

namespace molven::host::posix {
namespace {

/// The real target of the file last named or opened, and its name: the calls beside one file
/// reach the same directory through the same descriptor, the one its open went through, with
/// nothing left to resolve that could fail.
RealTarget lastTarget;
std::string lastBeside;

Refusal reach(const std::string& beside, const RealTarget*& target) {
  target = &lastTarget;
  if (beside == lastBeside && lastTarget.directory) return Refusal::None;
  lastBeside.clear();
  lastTarget = RealTarget{};
  if (const Refusal refusal = resolveRealTarget(beside, lastTarget); refusal != Refusal::None) {
    lastTarget = RealTarget{};
    return refusal;
  }
  lastBeside = beside;
  return Refusal::None;
}

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

/// The flags of an open as `how` says; a read keeps the access time where it may.
int flagsFor(BesideOpen how) {
  switch (how) {
    case BesideOpen::Read: return O_RDONLY | O_NOATIME;
    case BesideOpen::Write: return O_WRONLY;
    case BesideOpen::CreateNew: return O_WRONLY | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

}  // namespace

void noteOpened(const std::string& beside, RealTarget target) {
  lastTarget = std::move(target);
  lastBeside = beside;
}

Refusal placeBeside(const std::string& beside, std::string& directory, std::string& name) {
  const RealTarget* target = nullptr;
  if (const Refusal refusal = reach(beside, target); refusal != Refusal::None) return refusal;
  directory = directoryOf(target->path);
  name = target->name;
  return Refusal::None;
}

Refusal lookBeside(const std::string& beside, const std::vector<std::string>& names,
                   std::vector<EntryFacts>& facts) {
  const RealTarget* target = nullptr;
  if (const Refusal refusal = reach(beside, target); refusal != Refusal::None) return refusal;
  facts = lookAtEntries(target->directory->get(), names);
  return Refusal::None;
}

Refusal openBeside(const std::string& beside, const std::string& name, BesideOpen how, int& fd,
                   EntryFacts& opened) {
  const RealTarget* target = nullptr;
  if (const Refusal refusal = reach(beside, target); refusal != Refusal::None) return refusal;
  const int directory = target->directory->get();
  fd = ::openat(directory, name.c_str(), flagsFor(how) | kOpenFlags, 0600);
  if (fd < 0 && errno == EPERM && how == BesideOpen::Read) {
    fd = ::openat(directory, name.c_str(), O_RDONLY | kOpenFlags);  // not its owner's
  }
  if (fd < 0) {
    if (errno == EEXIST) return Refusal::Unsafe;
    return errno == ENOSPC && how == BesideOpen::CreateNew ? Refusal::DirectoryFull
                                                           : refusalOf(errno);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const Refusal refusal = refusalOf(errno);
    ::close(fd);
    fd = -1;
    return refusal;
  }
  opened = entryFactsOf(status);
  return Refusal::None;
}

void removeBeside(const std::string& beside, const std::string& name) {
  const RealTarget* target = nullptr;
  if (reach(beside, target) == Refusal::None) {
    ::unlinkat(target->directory->get(), name.c_str(), 0);
  }
}

Refusal moveAsideBeside(const std::string& beside, const std::string& name, std::string& setAside) {
  const RealTarget* target = nullptr;
  if (const Refusal refusal = reach(beside, target); refusal != Refusal::None) return refusal;
  return moveAside(target->directory->get(), name, setAside);
}

Refusal probeMoveAside(const std::string& beside) {
  const RealTarget* target = nullptr;
  if (const Refusal refusal = reach(beside, target); refusal != Refusal::None) return refusal;
  return mayMoveAsideIn(target->directory->get()) ? Refusal::None : Refusal::AccessDenied;
}

}  // namespace molven::host::posix
