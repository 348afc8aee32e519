#pragma once
// What lies at names in a directory, on POSIX, a link there not followed.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace molven::host {

/// What `status` (of lstat, or of fstat on an open file) tells of a name.
EntryFacts entryFactsOf(const struct stat& status);

/// What lies at each of `names` in `directory`, in order: one listing of the directory tells which
/// names hold anything, and only those are looked at; where the directory cannot be listed in a
/// few reads, each name is looked at. A name that cannot be looked at exists, of no kind.
std::vector<EntryFacts> lookAtEntries(int directory, const std::vector<std::string>& names);

}  // namespace molven::host
