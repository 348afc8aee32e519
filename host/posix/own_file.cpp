#include "host/posix/own_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/own_file_names.h"
#include "host/posix/entry_facts.h"
#include "host/posix/refusal_of.h"

namespace molven::host {
namespace {

// O_NONBLOCK keeps the open from waiting on a FIFO put at the name.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

/// Opens the own file `name` as it was seen (`seen`): the opened file must be that one still, else
/// the name changed since it was seen (`SharingViolation`).
Refusal openSeen(int directory, const std::string& name, const EntryFacts& seen, int flags,
                 Descriptor& opened) {
  opened.reset(::openat(directory, name.c_str(), flags | kOpenFlags));
  struct stat status {};
  if (!opened.isOpen()) {
    return errno == ENOENT || errno == ELOOP ? Refusal::SharingViolation : posix::refusalOf(errno);
  }
  if (::fstat(opened.get(), &status) != 0) return posix::refusalOf(errno);
  const EntryFacts found = entryFactsOf(status);
  if (!isOwnFile(found, ::geteuid()) || found.identity != seen.identity) {
    opened.reset();
    return Refusal::SharingViolation;
  }
  return Refusal::None;
}

/// Makes the own file `name`, where nothing was seen: `SharingViolation` when something is there
/// now.
Refusal makeNew(int directory, const std::string& name, int flags, Descriptor& opened) {
  opened.reset(::openat(directory, name.c_str(), flags | O_CREAT | O_EXCL | kOpenFlags, 0600));
  if (opened.isOpen()) return Refusal::None;
  if (errno == EEXIST) return Refusal::SharingViolation;
  return errno == ENOSPC ? Refusal::DirectoryFull : posix::refusalOf(errno);
}

}  // namespace

Refusal openOwnFile(const OwnFilePlace& place, int flags, bool make, Descriptor& opened,
                    std::string& chosen) {
  std::vector<std::string> names;
  for (int alternative = 0; alternative < kAlternativeNames; ++alternative) {
    names.push_back(place.name(alternative));
  }
  const std::vector<EntryFacts> seen = lookAtEntries(place.directory, names);
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (!isOwnFile(seen[n], ::geteuid())) continue;
    chosen = names[n];
    return openSeen(place.directory, chosen, seen[n], flags, opened);
  }
  if (!make) return Refusal::NotFound;
  const std::size_t last = place.keepsFirstName ? 1 : names.size();
  for (std::size_t n = 0; n < last; ++n) {
    if (seen[n].exists) continue;
    chosen = names[n];
    return makeNew(place.directory, chosen, flags, opened);
  }
  chosen = names.front();
  return Refusal::Unsafe;
}

}  // namespace molven::host
