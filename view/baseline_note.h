#pragma once
// The note both history views give under the days when they show the history's first run: that
// run follows no run, so it records each door's count and no uses, and its day is the baseline
// the uses are counted from.

#include <string>

namespace molven::view {

/// The note that day `day` (a day number) is the baseline, with no line end.
std::string baselineNote(long day);

}  // namespace molven::view
