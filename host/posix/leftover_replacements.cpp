#include "host/posix/leftover_replacements.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "host/own_file_names.h"
#include "host/posix/directory_listing.h"
#include "host/posix/removal_report.h"

namespace molven::host {
namespace {

/// Whether `entry` is the name of a replacement of `targetName`: ".NAME.molven-" and six letters
/// or digits.
bool isReplacementOf(std::string_view entry, std::string_view targetName) {
  const std::string prefix = replacementPrefix(targetName);
  if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix)) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

/// Whether the user `owner` is the directory's owner, to whom a replacement made in that user's
/// directory is given.
bool ownsDirectory(int directory, uid_t owner) {
  struct stat status {};
  return ::fstat(directory, &status) == 0 && status.st_uid == owner;
}

/// Whether `status` is that of a file molven made in `directory`: a regular file of one name,
/// owned by the user molven runs as or by the directory's owner.
bool isMolvens(const struct stat& status, int directory) {
  return S_ISREG(status.st_mode) && status.st_nlink == 1 &&
         (status.st_uid == ::geteuid() || ownsDirectory(directory, status.st_uid));
}

/// Whether the file open as `fd` in `directory` is one molven made that no live run holds
/// locked.
bool isMolvensLeftover(int fd, int directory) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && isMolvens(status, directory) &&
         ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

/// Removes the replacement file `name` of `directory` when it is a leftover of molven's; false
/// when it is one and stays.
bool removeWhenLeftOver(int directory, const char* name, std::string_view directoryPath) {
  const int fd =
      ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return true;
  const bool removed =
      !isMolvensLeftover(fd, directory) || removeOrReport(directory, name, directoryPath);
  ::close(fd);
  return removed;
}

}  // namespace

bool lockAsUnfinished(int fd, int directory, const char* name) {
  struct stat opened {};
  struct stat named {};
  // A sweep that locked the file first has taken it for a leftover. Where the file system takes
  // no lock, no sweep can take a leftover for one either.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  return ::fstat(fd, &opened) == 0 &&
         ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::vector<std::string> replacementsOf(int directory, std::string_view targetName) {
  std::vector<std::string> found;
  listDirectory(directory, [&](const char* name) {
    struct stat status {};
    if (isReplacementOf(name, targetName) &&
        ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        isMolvens(status, directory)) {
      found.emplace_back(name);
    }
  });
  return found;
}

bool removeLeftovers(int directory, std::string_view directoryPath, std::string_view targetName) {
  bool removed = true;
  listDirectory(directory, [&](const char* name) {
    if (isReplacementOf(name, targetName) && !removeWhenLeftOver(directory, name, directoryPath)) {
      removed = false;
    }
  });
  return removed;
}

}  // namespace molven::host
