#pragma once
// The replacement files a killed run left behind. A replacement file is locked (flock) from its
// making to its end, so a later run tells a killed run's leftover (no lock) from a replacement a
// live run is still writing, and removes only the leftovers, beside the files they replace.

#include <string_view>

namespace molven::host {

/// Locks the new replacement file open as `fd` against every other run's sweep, and checks that
/// `name` in `directory` is still that file (a sweep may have taken it before the lock).
bool lockAsUnfinished(int fd, int directory, const char* name);

/// Removes from `directory` every replacement file of `targetName` (".NAME.molven-XXXXXX") that
/// no live run holds: a killed run's leftovers. They are never read.
void removeLeftovers(int directory, std::string_view targetName);

}  // namespace molven::host
