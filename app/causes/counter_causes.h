#pragma once
// The causes found at the counter files: one missing or named near another, one that is no
// number, one a run counts and leaves as it is for want of a journal, and the shapes of one that
// a run reads otherwise than its door meant.

#include "app/causes/cause_row.h"

namespace molven {

/// TypeMismatch: a counter file line that is no number.
extern const CauseRow kUnreadableCounter;
/// FileNotFound: a counter path with a typo, or in another case, beside the door's own counter
/// file.
extern const CauseRow kCounterNearName;
/// FileNotFound: a counter file not made yet, with no name near it.
extern const CauseRow kMissingCounter;
/// A warning: a counter file in UTF-16, which a run reads byte by byte.
extern const CauseRow kUtf16Counters;
/// A warning: a Ctrl-Z (0x1A) in a counter file, where a run stops reading it.
extern const CauseRow kCtrlZCounters;
/// A warning: a counter file whose last number has no line end, so the next use runs into it.
extern const CauseRow kUnendedCounters;
/// A warning: a counter file over 4 KiB in a directory that takes no new file from the run's user,
/// so no journal.
extern const CauseRow kLongCountersWithoutRoom;
/// A warning: every journal name of a counter file over 4 KiB taken by files molven did not make.
extern const CauseRow kLongCountersWithEveryJournalNameTaken;

}  // namespace molven
