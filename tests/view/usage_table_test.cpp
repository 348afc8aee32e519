#include "view/usage_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "view/calendar.h"

namespace molven::view {
namespace {

/// A window of the days from `first` (YYYY-MM-DD, in 2026) with the rows given.
UsageWindow windowOf(int month, int day, std::vector<DoorRow> rows) {
  UsageWindow window;
  window.firstDay = dayNumber(2026, month, day);
  window.lastDay = window.firstDay + static_cast<long>(rows.front().uses.size()) - 1;
  window.rows = std::move(rows);
  return window;
}

/// A row with no resets.
DoorRow row(long door, std::string name, std::vector<double> uses) {
  DoorRow made{door, std::move(name), std::move(uses), {}};
  made.resets.assign(made.uses.size(), false);
  return made;
}

/// `count` full blocks, as UTF-8.
std::string fullBlocks(std::size_t count) {
  std::string blocks;
  for (std::size_t i = 0; i < count; ++i) {
    blocks += "█";
  }
  return blocks;
}

/// The columns `line` (UTF-8) takes on a terminal, its escapes left out.
std::size_t columns(const std::string& line) {
  std::size_t count = 0;
  bool inEscape = false;
  for (const char character : line) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte == 0x1B) {
      inEscape = true;
    } else if (inEscape) {
      inEscape = byte != 'm';
    } else if ((byte & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

TEST(UsageTable, DrawsTheDaysTheDoorsAndTheirBars) {
  DoorRow reset = row(2, "Say \"hi\", \x8E then go", {0, 1, 0});
  reset.resets[1] = true;
  UsageWindow window =
      windowOf(12, 30, {row(1, "One", {4, 0, 12}), reset, row(3, "Third door\x1b[31m", {0, 0, 0})});
  window.baselineDay = window.firstDay;
  // 19 columns of names, 4 of uses; the bars' 55 columns stand for One's 16 uses. The baseline's
  // note comes under the table.
  EXPECT_EQ(usageTable(window, Colour::Off),
            "Door uses per day, 2026-12-30 to 2027-01-01\n"
            "\n"
            "                    Dec     Jan\n"
            "Door                 30  31  01\n"
            "One                   4   0  12\n"
            "Say \"hi\", Ä then go   0   1   0\n"
            "Third door[31m        0   0   0\n"
            "Total                 4   1  12\n"
            "2026-12-30 is the baseline: the history's first run records counts, not uses\n"
            "\n"
            "Door                Uses\n"
            "One                   16 " +
                fullBlocks(55) +
                "\n"
                "Say \"hi\", Ä then go    1 ███▌\n"
                "Third door[31m         0\n"
                "Total                 17\n"
                "\n"
                "Say \"hi\", Ä then go: counter reset on 2026-12-31\n");
}

TEST(UsageTable, NeverWiderThanEightyColumns) {
  const std::string longName(40, 'N');
  struct Case {
    const char* name;
    UsageWindow window;
  };
  const Case cases[] = {
      {"fourteen days, long names, large uses",
       windowOf(12, 12,
                {row(1, longName, std::vector<double>(14, 123456)),
                 row(2, "\xDB\xDB\xDB", std::vector<double>(14, 1e20))})},
      {"sixty days in panels", windowOf(11, 1, {row(1, "One", std::vector<double>(60, 7))})},
      {"one day", windowOf(11, 1, {row(9, longName, {0.25})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Colour colour : {Colour::Off, Colour::On}) {
      std::istringstream lines(usageTable(c.window, colour));
      std::string line;
      std::size_t count = 0;
      while (std::getline(lines, line)) {
        EXPECT_LE(columns(line), 80u) << line;
        EXPECT_FALSE(line.ends_with(' ')) << line;
        ++count;
      }
      EXPECT_GT(count, 8u);
    }
  }
  // The sixty days come in panels, each under its own heading, the newest day last.
  const std::string sixty = usageTable(cases[1].window, Colour::Off);
  EXPECT_THAT(sixty, ::testing::HasSubstr("Door   01  02  03"));
  const std::size_t lastPanel = sixty.rfind("\nDoor ");
  const std::size_t lastDays = sixty.rfind("\nDoor  ", lastPanel - 1);
  EXPECT_THAT(sixty.substr(lastDays, sixty.find('\n', lastDays + 1) - lastDays),
              ::testing::EndsWith(" 30"));
}

TEST(UsageTable, ColoursEachBarAsTheBulletinColoursItsDoor) {
  std::vector<DoorRow> rows;
  for (long door = 1; door <= 8; ++door) {
    rows.push_back(row(door, "D" + std::to_string(door), {1}));
  }
  const std::string table = usageTable(windowOf(12, 1, rows), Colour::On);
  // Bright blue, bright white, bright red, bright magenta, bright cyan, bright green, yellow,
  // then bright blue again; each bar ends with the terminal's own colours back.
  const char* const expected[] = {"34", "37", "31", "35", "36", "32", "33", "34"};
  std::size_t at = table.find("Uses");
  for (const char* foreground : expected) {
    const std::string bar = "\x1b[0;1;" + std::string(foreground) + ";40m█████";
    at = table.find(bar, at);
    ASSERT_NE(at, std::string::npos) << foreground;
    at = table.find("\x1b[0m\n", at);
    ASSERT_NE(at, std::string::npos);
  }
  EXPECT_EQ(usageTable(UsageWindow{}, Colour::On), "The door history holds no whole run yet.\n");
}

}  // namespace
}  // namespace molven::view
