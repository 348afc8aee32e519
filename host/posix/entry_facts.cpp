/*
 * Answers for a group of names by listing their directory once, then taking the status of just the
 * names the listing showed. A name missing from a complete listing costs no further call and keeps
 * a default EntryFacts.
 */
#include "host/posix/entry_facts.h"

#include <fcntl.h>

#include <cerrno>

#include "host/posix/directory_listing.h"

namespace molven::host {
namespace {

/// A directory read in more reads than this is looked at name by name instead.
constexpr int kMostListingReads = 4;

EntryFacts lookAt(int directory, const std::string& name) {
  struct stat status {};
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return entryFactsOf(status);
  }
  EntryFacts facts;
  // Only ENOENT shows the name to be free; after any other error, such as EACCES, something may
  // lie there, so it counts as existing.
  facts.exists = errno != ENOENT;
  return facts;
}

}  // namespace

EntryFacts entryFactsOf(const struct stat& status) {
  return {true, S_ISREG(status.st_mode), static_cast<std::uint64_t>(status.st_nlink),
          static_cast<std::uint32_t>(status.st_uid),
          FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                       static_cast<std::uint64_t>(status.st_ino)}};
}

std::vector<EntryFacts> lookAtEntries(int directory, const std::vector<std::string>& names) {
  std::vector<bool> listed(names.size(), false);
  const bool whole = listDirectory(
      directory,
      [&](const char* entry) {
        for (std::size_t n = 0; n < names.size(); ++n) {
          // No early exit: a name given twice is marked at both places.
          if (names[n] == entry) listed[n] = true;
        }
      },
      kMostListingReads);
  std::vector<EntryFacts> facts(names.size());
  for (std::size_t n = 0; n < names.size(); ++n) {
    // A listing that broke off cannot rule a name out, so its marks are ignored then.
    if (!whole || listed[n]) facts[n] = lookAt(directory, names[n]);
  }
  return facts;
}

}  // namespace molven::host
