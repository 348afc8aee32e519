#pragma once
// The history's terminal view: the uses per day of each door as a table, then each door's uses
// over the days as a bar, in lines of at most 80 columns. For example:
//
//   Door uses per day, 2026-12-12 to 2026-12-25
//
//                        Dec
//   Door                  12  13  14  15  16  17  18  19  20  21  22  23  24  25
//   Door One               0   0   5   2   4   1   0   7   3   2   5   1   0   4
//   Total                  0   0   5   2   4   1   0   7   3   2   5   1   0   4
//   2026-12-12 is the baseline: the history's first run records counts, not uses
//
//   Door                 Uses
//   Door One               34 ██████████████████████████████████████████████████████
//   Total                  34
//
//   Door One: counter reset on 2026-12-20
//
// The table has a row per door, in door order, and a column per day, the newest last, under its
// day of the month, with the month's name over a panel's first column and over each first of a
// month; the Total row sums the doors. Days that do not fit in 80 columns go on in further
// panels, each with its own heading. When the days shown hold the history's first run, a line
// under the table names its day as the baseline: that run records counts, not uses. A name is cut
// to 20 columns. The bars are full and half blocks (code page 437 0xDB and 0xDD), the longest
// door's total the full width; a door with uses gets at least a half block. In colour each bar
// takes its door's colour from the AVATAR bulletin's cycle (door_colours.h). Then, for each reset
// in the days shown, a line names the door and the day. No line ends in spaces. A history with no
// whole run says so in one line.

#include <string>

#include "view/door_usage.h"
#include "view/terminal_screen.h"

namespace molven::view {

/// The terminal view of `window`, as UTF-8 text with "\n" line ends, escapes only with colour.
std::string usageTable(const UsageWindow& window, Colour colour);

}  // namespace molven::view
