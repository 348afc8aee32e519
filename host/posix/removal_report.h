#pragma once
// Removing a file molven made and no longer needs, and telling the sysop when the file system
// refuses: the file is then left behind, where only a person can remove it.

#include <string_view>

namespace molven::host {

/// Removes `name` from the open directory `directory`. Where that fails (other than because the
/// name is gone), writes one line to standard error, "molven: cannot remove 'PATH': REASON", PATH
/// being `directoryPath` (ending in "/") and `name`, each control byte shown as \xNN, and REASON
/// the system's text for the error; and gives false. Allocates nothing, so that a lack of memory
/// never leaves a file behind unreported.
bool removeOrReport(int directory, const char* name, std::string_view directoryPath);

}  // namespace molven::host
