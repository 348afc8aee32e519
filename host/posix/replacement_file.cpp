#include "host/posix/replacement_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "core/path_components.h"
#include "host/own_file_names.h"
#include "host/posix/descriptor.h"
#include "host/posix/ending_signals.h"
#include "host/posix/leftover_replacements.h"
#include "host/posix/refusal_of.h"
#include "host/posix/removal_report.h"
#include "host/posix/safe_path.h"
#include "host/posix/who_may_write.h"

namespace molven::host {
namespace {

/// The mode a file that did not exist is made with: anyone may read it, only its owner write it.
/// No umask, default ACL or setgid directory lets its group or others change it (its permission
/// bits allow at most these).
constexpr mode_t kNewFileMode = 0644;

/// How many random names are tried before a replacement cannot be made.
constexpr int kMostNames = 100;

/// The last component of a "/"-joined path, as a C string: committing and discarding allocate
/// nothing, so that no lack of memory leaves a replacement behind.
const char* lastComponent(const std::string& path) {
  return path.c_str() + lastComponentStart(path);
}

/// The directory part of the replacement's path `temporaryPath`, ending in "/".
std::string_view directoryOfReplacement(const std::string& temporaryPath) {
  return std::string_view(temporaryPath).substr(0, lastComponentStart(temporaryPath));
}

}  // namespace

std::string randomSuffix() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += kLetters[byte % kLetters.size()];
  return suffix;
}

Refusal makeReplacement(const RealTarget& real, int target,
                        std::unique_ptr<Replacement>& replacement) {
  if (target < 0) {
    if (real.exists) return Refusal::Unsafe;  // a file appeared where there was none
  } else {
    struct stat opened {};
    if (::fstat(target, &opened) != 0) return posix::refusalOf(errno);
    if (!real.exists || real.status.st_dev != opened.st_dev ||
        real.status.st_ino != opened.st_ino) {
      return Refusal::Unsafe;
    }
  }
  // The replacement keeps its directory open until it is committed or discarded.
  Descriptor directory(::fcntl(real.directory->get(), F_DUPFD_CLOEXEC, 0));
  if (!directory.isOpen()) return posix::refusalOf(errno);
  const std::string prefix = replacementPrefix(real.name);
  const std::string directoryPath = real.path.substr(0, real.path.size() - real.name.size());
  // A leftover the file system keeps is not joined by another: the target is written in place.
  if (!removeLeftovers(real.directory->get(), directoryPath, real.name)) {
    return Refusal::AccessDenied;
  }
  for (int attempt = 0; attempt < kMostNames; ++attempt) {
    const std::string name = prefix + randomSuffix();
    // Everything that may run out of memory comes before the file is made, or undoes it.
    std::string temporaryPath = directoryPath + name;
    std::string targetPath = real.path;
    int made = -1;
    {
      const EndingSignalsHeld held;
      made = ::openat(real.directory->get(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      target < 0 ? kNewFileMode : 0600);
      if (made < 0 && errno == EEXIST) continue;
      if (made < 0) return posix::refusalOf(errno);
      if (!lockAsUnfinished(made, real.directory->get(), name.c_str())) {
        ::close(made);  // another run took it for a leftover: a new name
        continue;
      }
      noteUnfinished(made, real.directory->get(), name);
    }
    const auto undo = [&] {
      const EndingSignalsHeld held;
      ::close(made);
      removeOrReport(real.directory->get(), name.c_str(), directoryPath);
      forgetUnfinished(made);
    };
    bool kept = target < 0;  // a new file keeps the mode it was made with
    if (kept) {
      // A new file in another user's directory is that user's, as every file there must be.
      struct stat status {};
      if (::fstat(made, &status) == 0 && !isSafeStep(real.from, status)) {
        [[maybe_unused]] const int given = ::fchown(made, real.from.st_uid, static_cast<gid_t>(-1));
      }
    }
    try {
      if (!kept) kept = posix::keepWhoMayWrite(target, made);
    } catch (...) {
      undo();
      throw;
    }
    if (!kept) {
      undo();
      return Refusal::AccessDenied;  // the target is written in place, keeping all of it
    }
    try {
      replacement = std::make_unique<PosixReplacement>(made, std::move(temporaryPath),
                                                       std::move(targetPath), directory.get());
    } catch (...) {
      undo();
      throw;
    }
    directory.release();
    return Refusal::None;
  }
  return posix::refusalOf(EEXIST);
}

PosixReplacement::~PosixReplacement() {
  if (descriptor() >= 0) discard();
}

Refusal PosixReplacement::commit() {
  const Descriptor directory(std::exchange(directory_, -1));
  const int handle = releaseDescriptor();
  // Holds the replacement's lock over its close, up to its rename.
  const Descriptor lock(::fcntl(handle, F_DUPFD_CLOEXEC, 0));
  const char* temporary = lastComponent(temporaryPath_);
  Refusal refusal = Refusal::None;
  if (::fsync(handle) != 0) refusal = posix::refusalOf(errno);
  if (::close(handle) != 0 && refusal == Refusal::None && errno != EINTR) {
    refusal = posix::refusalOf(errno);
  }
  {
    const EndingSignalsHeld held;
    if (refusal == Refusal::None &&
        ::renameat(directory.get(), temporary, directory.get(), lastComponent(targetPath_)) != 0) {
      refusal = posix::refusalOf(errno);
    }
    if (refusal != Refusal::None) {
      removeOrReport(directory.get(), temporary, directoryOfReplacement(temporaryPath_));
    }
    forgetUnfinished(handle);
  }
  if (refusal != Refusal::None) return refusal;
  const Descriptor synced(::openat(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // EINVAL: a file system that has nothing to sync for a directory.
  if (synced.isOpen() && ::fsync(synced.get()) != 0 && errno != EINVAL)
    return posix::refusalOf(errno);
  return Refusal::None;
}

Refusal PosixReplacement::close() {
  if (descriptor() >= 0) discard();
  return Refusal::None;
}

void PosixReplacement::discard() {
  const Descriptor directory(std::exchange(directory_, -1));
  const EndingSignalsHeld held;
  const int handle = releaseDescriptor();
  ::close(handle);
  removeOrReport(directory.get(), lastComponent(temporaryPath_),
                 directoryOfReplacement(temporaryPath_));
  forgetUnfinished(handle);
}

}  // namespace molven::host
