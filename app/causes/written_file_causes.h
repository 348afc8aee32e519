#pragma once
// The causes found at the files a run writes: the bulletins and the history.

#include "app/causes/cause_row.h"

namespace molven {

/// BadFileMode: a history file that is no door history.
extern const CauseRow kForeignHistory;
/// PermissionDenied: a bulletin or a history not made yet, in a directory on a read-only mount.
extern const CauseRow kReadOnlyMountForNewFile;
/// PathFileAccessError: a bulletin or the history made by another user (a door user, root) where
/// the run writes it.
extern const CauseRow kFileOfAnotherUser;
/// A warning: a bulletin or a history not made yet beside a file of a name near its own.
extern const CauseRow kNewFileNearName;

}  // namespace molven
