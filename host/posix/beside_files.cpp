#include "host/posix/beside_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/path_components.h"
#include "host/forwarding_file.h"
#include "host/posix/descriptor_file.h"
#include "host/posix/ending_signals.h"
#include "host/posix/entry_facts.h"
#include "host/posix/in_place.h"
#include "host/posix/leftover_replacements.h"
#include "host/posix/refusal_of.h"
#include "host/posix/replacement_file.h"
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

/// Whether `name` in `directory` reaches the file of identity `identity`.
bool nameReaches(int directory, const std::string& name, const FileIdentity& identity) {
  struct stat named {};
  return ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         entryFactsOf(named).identity == identity;
}

/// Removes `name` in `directory` where it still reaches `file`.
void removeWhereItReaches(int directory, const std::string& name, File& file) {
  const std::optional<FileIdentity> identity = file.identity();
  if (identity && nameReaches(directory, name, *identity)) ::unlinkat(directory, name.c_str(), 0);
}

/// A file this process made, removed by its name as it is let go of, before it is closed: its
/// directory is kept open, so the removal has nothing left to resolve that could fail.
class RemovedWhenLetGo final : public ForwardingFile {
 public:
  RemovedWhenLetGo(std::unique_ptr<File>&& made, std::shared_ptr<const Descriptor> directory,
                   std::string&& name)
      : ForwardingFile(std::move(made)), directory_(std::move(directory)), name_(std::move(name)) {}
  ~RemovedWhenLetGo() override { remove(); }
  RemovedWhenLetGo(const RemovedWhenLetGo&) = delete;
  RemovedWhenLetGo& operator=(const RemovedWhenLetGo&) = delete;
  Refusal close() override {
    remove();
    return ForwardingFile::close();
  }

 private:
  void remove() {
    const int fd = descriptorOf(&target());
    if (fd < 0) return;
    const EndingSignalsHeld held;
    removeWhereItReaches(directory_->get(), name_, target());
    forgetUnfinished(fd);
  }

  std::shared_ptr<const Descriptor> directory_;
  std::string name_;
};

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
    if (errno == EEXIST || errno == ELOOP) return Refusal::Unsafe;  // taken, or a link
    return errno == ENOSPC && how == BesideOpen::CreateNew ? Refusal::DirectoryFull
                                                           : refusalOf(errno);
  }
  struct stat status {};
  if (::fstat(made.get(), &status) != 0) return refusalOf(errno);
  // The target itself, as the walk to it would: never another user's file from a user's
  // directory.
  if (name == target_.name && !isSafeStep(target_.from, status)) return Refusal::Unsafe;
  opened = entryFactsOf(status);
  try {
    file = std::make_unique<PosixFile>(made.get(), status);  // what the open found
  } catch (...) {
    if (how == BesideOpen::CreateNew) ::unlinkat(fd(), name.c_str(), 0);  // nothing is left made
    throw;
  }
  made.release();
  return Refusal::None;
}

void PosixDirectory::remove(const std::string& name) { ::unlinkat(fd(), name.c_str(), 0); }

bool PosixDirectory::reaches(const std::string& name, const FileIdentity& identity) {
  return nameReaches(fd(), name, identity);
}

void PosixDirectory::removeWhenLetGo(const std::string& name, std::unique_ptr<File>& file) {
  const int made = descriptorOf(file.get());
  if (made < 0) return;
  try {
    std::string kept = name;
    file = std::make_unique<RemovedWhenLetGo>(std::move(file), target_.directory, std::move(kept));
  } catch (...) {
    // A run that cannot keep it lets go of it as it would have: the file goes with it.
    removeWhereItReaches(fd(), name, *file);
    throw;
  }
  // An ending signal removes it with the run's replacements: it is kept until then.
  const EndingSignalsHeld signalsHeld;
  noteUnfinished(made, fd(), name);
}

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

Refusal PosixDirectory::createReplacement(File* target, std::unique_ptr<Replacement>& replacement) {
  return makeReplacement(target_, target ? descriptorOf(target) : -1, replacement);
}

std::vector<std::string> PosixDirectory::replacementsLeft() {
  const std::string directory = target_.path.substr(0, target_.path.size() - target_.name.size());
  std::vector<std::string> found = replacementsOf(fd(), target_.name);
  for (std::string& name : found) name.insert(0, directory);
  return found;
}

std::uint64_t PosixDirectory::room() { return roomIn(fd()); }

}  // namespace molven::host::posix
