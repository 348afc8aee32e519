#pragma once
// Replacement files: a new file beside an output file's real target, named
// ".<target's name>.molven-XXXXXX", which is renamed over the target once its bytes are durable.
// The target is reached safely (safe_path.h) and the replacement is made, renamed and removed
// relative to the directory descriptor that resolution gave, so no link put in place of a
// component or of the target itself can redirect it.

#include <string>

#include "host/host.h"

namespace molven::host {

/// Makes the replacement of the real target of `path`, which is open as `target`: a new file in
/// the target's directory that anyone who may write the target may write too, open for writing.
/// `AccessDenied` when the directory takes no new file or the replacement cannot keep who may
/// write the target; `Unsafe` when `path` no longer reaches the file open as `target`. With
/// `target` -1 there is no target yet: the new file gets normal permissions (0666 less the
/// umask), and `Unsafe` when a file is at `path` after all.
Refusal makeReplacement(Handle target, const std::string& path, Replacement& replacement);

/// Syncs the replacement, closes it, renames it over its target and syncs the directory.
Refusal commitReplacementFile(const Replacement& replacement);

/// Closes and removes the replacement.
void discardReplacementFile(const Replacement& replacement);

/// Six random letters and digits, the end of a name of molven's own that no other has.
std::string randomSuffix();

}  // namespace molven::host
