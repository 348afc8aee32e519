#include "host/posix/own_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "host/own_file_names.h"
#include "host/posix/directory_listing.h"
#include "host/posix/refusal_of.h"

namespace molven::host {
namespace {

/// What lies at a name: nothing, a file of molven's own, or something else.
enum class AtName { Free, Own, Other };

/// What lies at each of the names of a place, and the status of what is there.
struct NamesSeen {
  std::array<std::string, kAlternativeNames> names;
  std::array<AtName, kAlternativeNames> at{};
  std::array<struct stat, kAlternativeNames> status{};
};

AtName lookAt(int directory, const std::string& name, struct stat& status) {
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? AtName::Free : AtName::Other;
  }
  return isOwnFile(status) ? AtName::Own : AtName::Other;
}

/// A directory read in more reads than this is looked at name by name instead.
constexpr int kMostListingReads = 4;

/// Looks at every name of `place`: one listing of the directory tells which names hold anything,
/// and only those are looked at; where the directory cannot be listed in a few reads, each name
/// is looked at.
NamesSeen lookAtNames(const OwnFilePlace& place) {
  NamesSeen seen;
  std::array<bool, kAlternativeNames> listed{};
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    seen.names[alternative] = place.name(alternative);
  }
  const bool whole = listDirectory(
      place.directory,
      [&](const char* entry) {
        for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
          if (seen.names[alternative] == entry) listed[alternative] = true;
        }
      },
      kMostListingReads);
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    seen.at[alternative] =
        whole && !listed[alternative]
            ? AtName::Free
            : lookAt(place.directory, seen.names[alternative], seen.status[alternative]);
  }
  return seen;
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
  const NamesSeen seen = lookAtNames(place);
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    if (seen.at[alternative] != AtName::Own) continue;
    chosen = seen.names[alternative];
    return openSeen(place.directory, chosen, seen.status[alternative], flags, opened);
  }
  if (!make) return Refusal::NotFound;
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    if (seen.at[alternative] != AtName::Free) continue;
    chosen = seen.names[alternative];
    opened.reset(
        ::openat(place.directory, chosen.c_str(), flags | O_CREAT | O_EXCL | kOpenFlags, 0600));
    if (opened.isOpen()) return Refusal::None;
    if (errno == EEXIST) continue;  // put there meanwhile: not molven's
    return errno == ENOSPC ? Refusal::DirectoryFull : posix::refusalOf(errno);
  }
  return Refusal::Unsafe;
}

std::vector<std::string> namesPassedOver(const OwnFilePlace& place) {
  const NamesSeen seen = lookAtNames(place);
  std::vector<std::string> passed;
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    if (seen.at[alternative] == AtName::Other) passed.push_back(seen.names[alternative]);
  }
  return passed;
}

}  // namespace molven::host
