#pragma once
// The causes found in molven.cfg's text: its lines and their ends, its door count against the
// doors it lists, and the fields a run reads.

#include "app/causes/cause_row.h"

namespace molven {

/// IllegalFunctionCall: a door name longer than 27 bytes.
extern const CauseRow kNameTooLong;
/// Overflow: the door count on line 4 out of range.
extern const CauseRow kDoorCountOutOfRangeAsOverflow;
/// SubscriptOutOfRange: a UTF-8 byte-order mark first in molven.cfg (a Windows editor).
extern const CauseRow kByteOrderMark;
/// SubscriptOutOfRange: a comma in the board's name without double quotes around it.
extern const CauseRow kBareCommaInBoardName;
/// SubscriptOutOfRange: a door count below the doors listed (a door just added).
extern const CauseRow kMoreDoorsThanCounted;
/// SubscriptOutOfRange: a door count below 0 or above 16383.
extern const CauseRow kDoorCountOutOfRangeAsSubscriptOutOfRange;
/// TypeMismatch: a door count that is no number.
extern const CauseRow kDoorCountNotANumber;
/// BadFileNameOrNumber: a door count above the doors listed.
extern const CauseRow kFewerDoorsThanCounted;
/// BadFileNameOrNumber: an empty bulletin path on line 2 or 3.
extern const CauseRow kEmptyBulletinPath;
/// FileAlreadyOpen: both bulletins named as one file.
extern const CauseRow kSameBulletinTwice;
/// InputPastEndOfFile: lines of molven.cfg with LF alone.
extern const CauseRow kUnixLineEnds;
/// InputPastEndOfFile: fewer than the four lines before the doors.
extern const CauseRow kFewerThanFourLines;
/// InputPastEndOfFile: an empty line last in molven.cfg.
extern const CauseRow kEndsInAnEmptyLine;
/// InputPastEndOfFile: a door line without a comma and counter file.
extern const CauseRow kDoorWithoutPath;
/// A warning: a board name or door name in UTF-8.
extern const CauseRow kUtf8Names;
/// A warning: a door count that differs from the doors listed.
extern const CauseRow kDoorCountDiffers;
/// A warning: a UTF-8 byte-order mark in a field of molven.cfg a run takes.
extern const CauseRow kByteOrderMarkInAField;
/// A warning: a line of molven.cfg a run reads that ends in LF alone.
extern const CauseRow kLoneLineFeeds;

}  // namespace molven
