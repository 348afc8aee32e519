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

/// Removes the replacement file `name` of `directory` when no live run holds it.
void removeWhenLeftOver(int directory, const char* name) {
  const int fd =
      ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::unlinkat(directory, name, 0);
  }
  ::close(fd);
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

void removeLeftovers(int directory, std::string_view targetName) {
  listDirectory(directory, [&](const char* name) {
    if (isReplacementOf(name, targetName)) removeWhenLeftOver(directory, name);
  });
}

}  // namespace molven::host
