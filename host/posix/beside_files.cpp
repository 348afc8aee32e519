#include "host/posix/beside_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/path_components.h"
#include "host/posix/descriptor_file.h"
#include "host/posix/entry_facts.h"
#include "host/posix/in_place.h"
#include "host/posix/refusal_of.h"
#include "host/posix/set_aside.h"

namespace molven::host::posix {
namespace {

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

PosixDirectory::PosixDirectory(RealTarget target)
    : target_(std::move(target)), path_(directoryOf(target_.path)) {}

Refusal PosixDirectory::look(const std::vector<std::string>& names,
                             std::vector<EntryFacts>& facts) {
  facts = lookAtEntries(fd(), names);
  return Refusal::None;
}

Refusal PosixDirectory::open(const std::string& name, BesideOpen how, std::unique_ptr<File>& file,
                             EntryFacts& opened) {
  Descriptor made(::openat(fd(), name.c_str(), flagsFor(how) | kOpenFlags, 0600));
  if (!made.isOpen() && errno == EPERM && how == BesideOpen::Read) {
    made.reset(::openat(fd(), name.c_str(), O_RDONLY | kOpenFlags));  // not its owner's
  }
  if (!made.isOpen()) {
    if (errno == EEXIST) return Refusal::Unsafe;
    return errno == ENOSPC && how == BesideOpen::CreateNew ? Refusal::DirectoryFull
                                                           : refusalOf(errno);
  }
  struct stat status {};
  if (::fstat(made.get(), &status) != 0) return refusalOf(errno);
  opened = entryFactsOf(status);
  file = std::make_unique<PosixFile>(made.get());
  made.release();
  return Refusal::None;
}

void PosixDirectory::remove(const std::string& name) { ::unlinkat(fd(), name.c_str(), 0); }

Refusal PosixDirectory::moveAside(const std::string& name, std::string& setAside) {
  return posix::moveAside(fd(), name, setAside);
}

Refusal PosixDirectory::probeMoveAside() {
  return mayMoveAsideIn(fd()) ? Refusal::None : Refusal::AccessDenied;
}

// The directory the walk reached, not its name again, which could be swapped meanwhile.
Refusal PosixDirectory::probeCreate() {
  return ::faccessat(fd(), ".", W_OK | X_OK, AT_EACCESS) == 0 ? Refusal::None : refusalOf(errno);
}

std::uint64_t PosixDirectory::room() { return roomIn(fd()); }

}  // namespace molven::host::posix
