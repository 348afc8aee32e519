#pragma once
// Keeping who may write a file when a replacement takes its place, on POSIX.

#include "host/host.h"

namespace molven::host::posix {

/// Gives `replacement` the owner, group, extended attributes (POSIX ACLs among them) and
/// permission bits of `target`. False when one of them cannot be kept -- the process may not give
/// the file away, the file system refuses an attribute -- or when `target` has more than one
/// name, which a replacement would split from it.
bool keepWhoMayWrite(int target, int replacement);

}  // namespace molven::host::posix
