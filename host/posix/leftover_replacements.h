#pragma once
// The replacement files a killed run left behind, or one whose removal the file system refused.
// A replacement file is locked (flock) from its making to its end, so a later run tells such a
// leftover (no lock) from a replacement a live run is still writing, and removes only the
// leftovers it can tell are molven's, beside the files they replace.

#include <string>
#include <string_view>
#include <vector>

namespace molven::host {

/// Locks the new replacement file open as `fd` against every other run's sweep, and checks that
/// `name` in `directory` is still that file (a sweep may have taken it before the lock).
bool lockAsUnfinished(int fd, int directory, const char* name);

/// The names in `directory` of the replacement files of `targetName` that `removeLeftovers` would
/// take for molven's and remove (whether a live run holds one is not asked): a look alone.
std::vector<std::string> replacementsOf(int directory, std::string_view targetName);

/// Removes from `directory` (named `directoryPath`, ending in "/") every replacement file of
/// `targetName` (".NAME.molven-XXXXXX") that molven made and no live run holds: the leftovers of
/// earlier runs. They are never read. A file of such a name that is not a regular file of one
/// name, owned by the user molven runs as or by the directory's owner, is not molven's and is
/// left alone. False when a leftover stays because the file system refuses its removal (reported
/// on standard error), so that no run adds another.
bool removeLeftovers(int directory, std::string_view directoryPath, std::string_view targetName);

}  // namespace molven::host
