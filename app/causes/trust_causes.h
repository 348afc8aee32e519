#pragma once
// The causes of the run lock and of trust: why a run waited out the board's lock, why it does not
// trust molven.cfg or take its owner's identity, and what it would move aside from a name of its
// own.

#include "app/causes/cause_row.h"

namespace molven {

/// PermissionDenied: the run lock held by a reader.
extern const CauseRow kRunLockHeld;
/// PathFileAccessError: molven.cfg, the board directory or a directory above it writable by its
/// group or by others.
extern const CauseRow kConfigurationOthersMayWrite;
/// PathFileAccessError: molven.cfg a link to a file in a directory others may write.
extern const CauseRow kConfigurationLinkToWhereOthersWrite;
/// PathFileAccessError: molven.cfg made by another user (root, through sudo) in the owner's
/// directory, or a directory above the board of a user's.
extern const CauseRow kConfigurationStepIntoAnotherUser;
/// PathFileAccessError: molven.cfg or the board directory owned by neither root nor the user who
/// runs the board.
extern const CauseRow kConfigurationOfAnotherOwner;
/// PathFileAccessError: a board owner with no entry in the user database.
extern const CauseRow kOwnerWithoutEntry;
/// PathFileAccessError: a run started by root that could take root back after the switch to the
/// board's owner.
extern const CauseRow kRootKept;
/// PathFileAccessError: the system refusing the switch to the board owner's identity (no CAP_SETUID
/// or CAP_SETGID).
extern const CauseRow kIdentityRefused;
/// A warning: what squats a name of molven's own in a directory of the run's user.
extern const CauseRow kMovedAsideByARun;

}  // namespace molven
