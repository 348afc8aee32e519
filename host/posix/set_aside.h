#pragma once
// Moving aside, on POSIX: whatever lies at a name molven keeps for a file of its own (a journal's
// or the run lock's) and is not molven's -- another user's file, a link, a FIFO, a hard link, a
// directory -- is renamed, never over anything, to a name of its own beside it, where this
// process's user owns the directory or is root. It keeps every byte, its owner and its mode, and
// molven takes the name. In a directory of another user, nothing is moved.

#include <string>

#include "host/host.h"

namespace molven::host::posix {

/// Whether this process may move aside what lies in `directory`: its user owns the directory or is
/// root, and may add to it.
bool mayMoveAsideIn(int directory);

/// Renames what lies at `name` in `directory` to a free name of `setAsidePrefix(name)` and six
/// random letters or digits, never over anything, and gives that name (`setAside`).
/// `AccessDenied` where `mayMoveAsideIn` says no; `NotFound` when nothing lies at `name`.
Refusal moveAside(int directory, const std::string& name, std::string& setAside);

}  // namespace molven::host::posix
