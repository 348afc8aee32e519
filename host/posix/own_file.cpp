#include "host/posix/own_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/own_file_names.h"
#include "host/posix/refusal_of.h"

namespace molven::host {
namespace {

/// What lies at a name: nothing, a file of molven's own, or something else.
enum class AtName { Free, Own, Other };

AtName lookAt(int directory, const std::string& name, struct stat& status) {
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? AtName::Free : AtName::Other;
  }
  return isOwnFile(status) ? AtName::Own : AtName::Other;
}

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

/// Opens the own file `name` as it was seen (`seen`): the opened file must be that one still.
Refusal openSeen(int directory, const std::string& name, const struct stat& seen, int flags,
                 Descriptor& opened) {
  opened.reset(::openat(directory, name.c_str(), flags | kOpenFlags));
  struct stat status {};
  if (!opened.isOpen()) return posix::refusalOf(errno);
  if (::fstat(opened.get(), &status) != 0) return posix::refusalOf(errno);
  if (!isOwnFile(status) || status.st_ino != seen.st_ino || status.st_dev != seen.st_dev) {
    opened.reset();
    return Refusal::Unsafe;
  }
  return Refusal::None;
}

}  // namespace

bool isOwnFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid();
}

Refusal openOwnFile(const OwnFilePlace& place, int flags, bool make, Descriptor& opened,
                    std::string& chosen) {
  struct stat status {};
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    chosen = place.name(alternative);
    if (lookAt(place.directory, chosen, status) == AtName::Own) {
      return openSeen(place.directory, chosen, status, flags, opened);
    }
  }
  if (!make) return Refusal::NotFound;
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    chosen = place.name(alternative);
    if (lookAt(place.directory, chosen, status) != AtName::Free) continue;
    opened.reset(
        ::openat(place.directory, chosen.c_str(), flags | O_CREAT | O_EXCL | kOpenFlags, 0600));
    if (opened.isOpen()) return Refusal::None;
    if (errno == EEXIST) continue;  // put there meanwhile: not molven's
    return errno == ENOSPC ? Refusal::DirectoryFull : posix::refusalOf(errno);
  }
  return Refusal::Unsafe;
}

std::vector<std::string> namesPassedOver(const OwnFilePlace& place) {
  std::vector<std::string> passed;
  struct stat status {};
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    std::string name = place.name(alternative);
    if (lookAt(place.directory, name, status) == AtName::Other) passed.push_back(std::move(name));
  }
  return passed;
}

}  // namespace molven::host
