/*
 * Turns small door histories into per-day windows and compares them with what is expected. Each
 * case is written out as CSV text, fed through a HistoryReader into a DoorUsage, and read back
 * with window(). Both tests take that path through windowOf, so they rest on the reader's parsing
 * as well as on the counting. The first test flattens the window into lines with usageOf, the
 * second looks only at baselineDay. Every call builds its own DoorUsage, so no counts carry over
 * from one case to the next.
 */
#include "view/door_usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/view/history_text.h"
#include "view/calendar.h"
#include "view/history_reader.h"
#include "view/uses_text.h"

namespace molven::view {
namespace {

using testing::block;
using testing::DoorRecord;
using testing::nightOf;

/// A run of the history being built: when, and each door's record.
struct NightRun {
  // The time as it stands in the file, offset included. The day is the one written:
  // 2026-12-01T23:30:00-05:00 counts on 1 December, though it is already the 2nd in UTC.
  std::string run;
  // In file order, which some cases change from one run to the next. block() writes their number
  // into the doors field, so a run built here is complete.
  std::vector<DoorRecord> records;
};

/// The window of the history of `runs` over `days` days.
UsageWindow windowOf(const std::vector<NightRun>& runs, int days) {
  std::string text(testing::kHistoryHeader);
  for (const NightRun& run : runs) {
    text += block(run.run, run.records);
  }
  // The reader hands each whole block to `usage` while feed() runs, so window() must come after
  // it. The last block needs no closing call.
  DoorUsage usage(days);
  HistoryReader reader(usage);
  reader.feed(text);
  return usage.window();
}

/// The window of the history of `runs` over `days` days, written as lines: the days, then each
/// row as "door name: uses ... (reset DATE)".
std::vector<std::string> usageOf(const std::vector<NightRun>& runs, int days) {
  const UsageWindow window = windowOf(runs, days);
  std::vector<std::string> lines;
  // Without rows there are no days to name, so a history without a run gives an empty list and not
  // a line of dates.
  if (window.rows.empty()) {
    return lines;
  }
  lines.push_back(dateText(window.firstDay) + " to " + dateText(window.lastDay));
  for (const DoorRow& row : window.rows) {
    std::string line = std::to_string(row.door) + ' ' + row.name + ':';
    for (const double uses : row.uses) {
      line += ' ' + usesText(uses);
    }
    // Index 0 is firstDay, so a day's number is firstDay plus the index: in a window from
    // 2026-12-01, a reset at index 2 is told as 2026-12-03.
    for (std::size_t day = 0; day < row.resets.size(); ++day) {
      if (row.resets[day]) {
        line += " (reset " + dateText(window.firstDay + static_cast<long>(day)) + ")";
      }
    }
    lines.push_back(line);
  }
  return lines;
}

/// The run of the night of 2026-12-`day`.
std::string december(int day) {
  // Pads to two digits, as the run's date format demands: 5 gives 2026-12-05.
  return nightOf("2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day));
}

// Counts are running totals, so a day's uses are the difference from the door's previous count:
// 10, 12, 15 give 0, 2, 3. A door is matched by its counter file first and by its number only when
// the file is new. In the swap case B goes from 100 to 101 and A from 1 to 3, which gives 1 and 2;
// matching by number would see 1 become 101 and 100 become 3.
TEST(DoorUsage, FollowsEachDoorFromRunToRun) {
  struct Case {
    const char* name;
    std::vector<NightRun> runs;
    // The longest window allowed, ending at the latest day; a shorter history shows just its own
    // days.
    int days;
    std::vector<std::string> expected;
  };
  // A falling count is a reset: 12 then 3 counts 0 for that day, and the next 5 counts 2 from the
  // new start. A run dated before the window still moves the starting point: 1, 5, 6 drops the 4
  // uses of the early-dated run and counts 6 - 5 = 1. With 3 days ending on 6 December, the first
  // day shown still counts from the run before it: 8 - 4 = 4.
  const Case cases[] = {
      {"no run", {}, 14, {}},
      {"two doors over three nights",
       {{december(1), {{1, "One", "C1", "10"}, {2, "Two", "C2", "5"}}},
        {december(2), {{1, "One", "C1", "12"}, {2, "Two", "C2", "5"}}},
        {december(3), {{1, "One", "C1", "15"}, {2, "Two", "C2", "9"}}}},
       14,
       {"2026-12-01 to 2026-12-03", "1 One: 0 2 3", "2 Two: 0 0 4"}},
      {"two runs on one day, fractions",
       {{december(1), {{1, "One", "C1", "10"}}},
        {"2026-12-01T15:00:00+01:00", {{1, "One", "C1", "12.5"}}},
        {december(2), {{1, "One", "C1", "15"}}}},
       14,
       {"2026-12-01 to 2026-12-02", "1 One: 2.5 2.5"}},
      {"a fraction at the counts' own precision, a large count whole",
       {{december(1), {{1, "One", "C1", "1"}, {2, "Two", "C2", "0"}}},
        {december(2), {{1, "One", "C1", "1.3"}, {2, "Two", "C2", "16777216"}}}},
       14,
       {"2026-12-01 to 2026-12-02", "1 One: 0 0.3", "2 Two: 0 16777216"}},
      {"a reset starts afresh and is told",
       {{december(1), {{1, "One", "C1", "10"}}},
        {december(2), {{1, "One", "C1", "12"}}},
        {december(3), {{1, "One", "C1", "3"}}},
        {december(4), {{1, "One", "C1", "5"}}}},
       14,
       {"2026-12-01 to 2026-12-04", "1 One: 0 2 0 2 (reset 2026-12-03)"}},
      {"renamed: the row takes the new name",
       {{december(1), {{1, "One", "C1", "1"}}}, {december(2), {{1, "Uno", "C1", "4"}}}},
       14,
       {"2026-12-01 to 2026-12-02", "1 Uno: 0 3"}},
      {"renumbered: followed by its counter file",
       {{december(1), {{1, "Gone", "G", "7"}, {2, "Two", "C2", "1"}}},
        {december(2), {{1, "Two", "C2", "4"}}}},
       14,
       {"2026-12-01 to 2026-12-02", "1 Two: 0 3", "1 Gone: 0 0"}},
      {"moved to another counter file: followed by its number",
       {{december(1), {{1, "One", "C1", "1"}}}, {december(2), {{1, "One", "D1", "6"}}}},
       14,
       {"2026-12-01 to 2026-12-02", "1 One: 0 5"}},
      {"two doors that swap their numbers keep their counter files",
       {{december(1), {{1, "A", "A", "1"}, {2, "B", "B", "100"}}},
        {december(2), {{1, "B", "B", "101"}, {2, "A", "A", "3"}}}},
       14,
       {"2026-12-01 to 2026-12-02", "1 B: 0 1", "2 A: 0 2"}},
      {"every door moved to another file and listed the other way round: each by its number",
       {{december(1), {{1, "A", "C1", "1"}, {2, "B", "C2", "1"}, {3, "C", "C3", "1"}}},
        {december(2), {{3, "C", "D3", "4"}, {2, "B", "D2", "3"}, {1, "A", "D1", "2"}}},
        {december(3), {{1, "A", "D1", "3"}, {2, "B", "D2", "5"}, {3, "C", "D3", "7"}}}},
       14,
       {"2026-12-01 to 2026-12-03", "1 A: 0 1 1", "2 B: 0 2 2", "3 C: 0 3 3"}},
      {"a new number and a new file: a new door",
       {{december(1), {{1, "One", "C1", "1"}}}, {december(2), {{2, "One", "D1", "6"}}}},
       14,
       {"2026-12-01 to 2026-12-02", "1 One: 0 0", "2 One: 0 0"}},
      {"a door added later",
       {{december(1), {{1, "One", "C1", "1"}}},
        {december(2), {{1, "One", "C1", "2"}, {2, "New", "N", "50"}}},
        {december(3), {{1, "One", "C1", "3"}, {2, "New", "N", "52"}}}},
       14,
       {"2026-12-01 to 2026-12-03", "1 One: 0 1 1", "2 New: 0 0 2"}},
      {"nights without a run count nothing",
       {{december(1), {{1, "One", "C1", "1"}}}, {december(4), {{1, "One", "C1", "9"}}}},
       14,
       {"2026-12-01 to 2026-12-04", "1 One: 0 0 0 8"}},
      {"a day as written, in its own offset",
       {{december(1), {{1, "One", "C1", "1"}}},
        {"2026-12-01T23:30:00-05:00", {{1, "One", "C1", "4"}}}},
       14,
       {"2026-12-01 to 2026-12-01", "1 One: 3"}},
      {"only the last days: a door gone before them is left out",
       {{december(1), {{1, "One", "C1", "1"}, {2, "Old", "O", "1"}}},
        {december(2), {{1, "One", "C1", "2"}, {2, "Old", "O", "2"}}},
        {december(3), {{1, "One", "C1", "4"}, {3, "Late", "L", "1"}}},
        {december(4), {{1, "One", "C1", "8"}}},
        {december(5), {{1, "One", "C1", "16"}, {4, "Reset", "R", "1"}}},
        {december(6), {{1, "One", "C1", "32"}, {4, "Reset", "R", "0"}}}},
       3,
       {"2026-12-04 to 2026-12-06", "1 One: 4 8 16", "4 Reset: 0 0 0 (reset 2026-12-06)"}},
      {"a jump past the window clears it",
       {{december(1), {{1, "One", "C1", "1"}}},
        {december(2), {{1, "One", "C1", "3"}}},
        {december(30), {{1, "One", "C1", "10"}}}},
       2,
       {"2026-12-29 to 2026-12-30", "1 One: 0 7"}},
      {"a run dated before the window counts in no day",
       {{december(5), {{1, "One", "C1", "1"}}},
        {december(1), {{1, "One", "C1", "5"}}},
        {december(5), {{1, "One", "C1", "6"}}}},
       2,
       {"2026-12-04 to 2026-12-05", "1 One: 0 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(usageOf(c.runs, c.days), c.expected);
  }
}

// The history's first run records the counts the uses start from: the window names its day when
// it shows it, whatever day is the oldest.
TEST(DoorUsage, NamesTheFirstRunsDayAsTheBaselineWhenItIsShown) {
  struct Case {
    const char* name;
    std::vector<NightRun> runs;
    int days;
    std::string baseline;
  };
  // Shared by three cases so that only the length of the window differs: 14 and 6 days still show
  // 1 December, while 5 days begin on the 2nd and leave the baseline out.
  const std::vector<NightRun> sixNights = {
      {december(1), {{1, "One", "C1", "1"}}}, {december(2), {{1, "One", "C1", "2"}}},
      {december(3), {{1, "One", "C1", "4"}}}, {december(4), {{1, "One", "C1", "8"}}},
      {december(5), {{1, "One", "C1", "9"}}}, {december(6), {{1, "One", "C1", "9"}}}};
  // The last case shows that first means first in the file: the run of 5 December stays the
  // baseline although the next one is dated the 4th.
  const Case cases[] = {
      {"no run", {}, 14, "none"},
      {"one run", {{december(1), {{1, "One", "C1", "7"}}}}, 14, "2026-12-01"},
      {"the first of six days", sixNights, 14, "2026-12-01"},
      {"the first of the six days just shown", sixNights, 6, "2026-12-01"},
      {"before the days shown", sixNights, 5, "none"},
      {"a later run dated before it",
       {{december(5), {{1, "One", "C1", "1"}}}, {december(4), {{1, "One", "C1", "3"}}}},
       14,
       "2026-12-05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UsageWindow window = windowOf(c.runs, c.days);
    // baselineDay is empty when the first run's day is not shown or there is no run; "none" stands
    // for that, since no date reads so.
    EXPECT_EQ(window.baselineDay ? dateText(*window.baselineDay) : "none", c.baseline);
  }
}

}  // namespace
}  // namespace molven::view
