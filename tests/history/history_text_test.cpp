/*
 * Checks the functions that turn a run into history text: the time, a quoted field, a count and
 * the block built from them. Most tests are tables of exact texts. The count also gets a sweep
 * over the range of singles, because its rule, the shortest text that reads back exactly, cannot
 * be shown by examples alone.
 */
#include "history/history_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace molven {
namespace {

TEST(HistoryText, TheRunsTimeCarriesItsNumericOffset) {
  struct Case {
    host::LocalTime time;
    const char* text;
  };
  // The last number is the offset in minutes: 345 is 5 * 60 + 45, so +05:45. The sign belongs to
  // the whole offset: -210 is -03:30, where hours rounded down would give -04. Second 60 is kept,
  // and the year is padded to four digits.
  const std::vector<Case> cases = {
      {{{2026, 12, 25}, 3, 0, 0, 60}, "2026-12-25T03:00:00+01:00"},
      {{{2027, 1, 2}, 23, 59, 60, 0}, "2027-01-02T23:59:60+00:00"},
      {{{1999, 7, 4}, 9, 5, 7, -210}, "1999-07-04T09:05:07-03:30"},
      {{{2030, 3, 31}, 12, 0, 0, 345}, "2030-03-31T12:00:00+05:45"},
      {{{987, 1, 1}, 0, 0, 0, -720}, "0987-01-01T00:00:00-12:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(timestampText(c.time), c.text);
}

TEST(HistoryText, AFieldIsQuotedOnlyWhenItMustBe) {
  // A comma, a quote, a CR or an LF calls for quotes, and inner quotes are doubled, so a lone
  // quote becomes four. Semicolons, apostrophes, spaces and bytes above 0x7F do not.
  const std::vector<std::pair<Text, Text>> cases = {
      {"Door One", "Door One"},
      {"DOORS\\C2.CNT", "DOORS\\C2.CNT"},
      {"", ""},
      {"Say \"hi\", then go", "\"Say \"\"hi\"\", then go\""},
      {"a,b", "\"a,b\""},
      {"\"", "\"\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lone\nLF", "\"lone\nLF\""},
      {"lone\rCR", "\"lone\rCR\""},
      {"'single' ;:\x80\xff", "'single' ;:\x80\xff"},
  };
  for (const auto& [field, text] : cases) EXPECT_EQ(csvField(field), text) << field;
}

// The one positive single whose shortest text as a single, 7.038531e-26, reads back through a
// double as its neighbour: it takes a digit more.
TEST(HistoryText, ACountIsItsShortestExactText) {
  // The shorter notation wins: 16777216 takes 8 characters, 1.6777216e+07 would take 13.
  const std::vector<std::pair<Count, Text>> cases = {
      {1234.0f, "1234"},
      {1.5f, "1.5"},
      {-2.0f, "-2"},
      {16777216.0f, "16777216"},
      {1e20f, "1e+20"},
      {0.0f, "0"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-45f, "1e-45"},
      {0x1.5c87fap-84f, "7.0385307e-26"},
      {-0x1.5c87fap-84f, "-7.0385307e-26"},
      {123456.7f, "123456.7"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(countText(count), text) << count;
}

// Every text reads back through a double as exactly its count, and no text printf's general
// form gives with 1 to 9 significant digits that also reads back is shorter. Walks singles of
// every binade.
TEST(HistoryText, EveryCountReadsBackThroughADoubleAndNoShorterTextDoes) {
  // Rounds twice, to double and then to single; parsing straight to single would miss the texts
  // that only the double step sends to a neighbour.
  const auto readBack = [](const std::string& text) {
    return static_cast<Count>(std::strtod(text.c_str(), nullptr));
  };
  // The smallest singles times 1.01 round back to themselves, so nextafter is what moves the walk
  // on; it ends when the count becomes infinite.
  for (Count count = std::numeric_limits<Count>::denorm_min(); std::isfinite(count);
       count = std::nextafter(count * 1.01f, std::numeric_limits<Count>::infinity())) {
    for (const Count value : {count, -count}) {
      const Text text = countText(value);
      ASSERT_EQ(readBack(text), value) << text;
      // Nine significant digits identify any single, so some pass reads back; the first that does
      // is compared and ends the loop.
      for (int digits = 1; digits <= 9; ++digits) {
        char general[40];
        std::snprintf(general, sizeof general, "%.*g", digits, static_cast<double>(value));
        if (readBack(general) != value) continue;
        EXPECT_LE(text.size(), std::strlen(general)) << text << " has a shorter text: " << general;
        break;
      }
    }
  }
}

TEST(HistoryText, ABlockHoldsARecordPerDoorHandledInDoorOrder) {
  Configuration configuration;
  configuration.doorCount = 2.4f;  // doors 1 and 2 are handled
  DoorTable doors;
  doors.entries.resize(4);
  doors.entry(1) = {"Door One", "C1.CNT", 1234.0f};
  doors.entry(2) = {"Say \"hi\", then go", "DOORS\\C2.CNT", 1.5f};
  // Filled in, so that a block reaching past the handled doors would show it.
  doors.entry(3) = {"Not handled", "C3.CNT", 7.0f};
  const host::LocalTime time{{2026, 12, 25}, 3, 0, 0, 60};
  EXPECT_EQ(historyBlock(time, configuration, doors),
            "2026-12-25T03:00:00+01:00,2,1,Door One,C1.CNT,1234\r\n"
            "2026-12-25T03:00:00+01:00,2,2,\"Say \"\"hi\"\", then go\",DOORS\\C2.CNT,1.5\r\n");
  // The same doors stay in the table, so the empty text comes from the count alone.
  configuration.doorCount = 0.4f;
  EXPECT_EQ(historyBlock(time, configuration, doors), "") << "a run of no doors adds no block";
}

}  // namespace
}  // namespace molven
