#pragma once
// The journal file beside a file rewritten in place, on POSIX.

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace molven::host::posix {

/// Writes and syncs the journal beside `path`.
Refusal writeJournal(const std::string& path, std::string_view bytes);
/// Reads the journal beside `path` (at most a few hundred bytes are ever kept there).
Refusal readJournal(const std::string& path, std::string& bytes);
/// Removes the journal beside `path`, if any.
void removeJournal(const std::string& path);
/// The paths of what lies at the journal's names beside `path` and is no journal of this user's.
std::vector<std::string> journalsSetAside(const std::string& path);

}  // namespace molven::host::posix
