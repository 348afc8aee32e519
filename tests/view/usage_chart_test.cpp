#include "view/usage_chart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "view/calendar.h"

namespace molven::view {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(UsageChart, StacksEachDaysDoorsInTheirColoursOnAScaleOfTheBusiestDay) {
  UsageWindow window;
  window.firstDay = dayNumber(2026, 12, 24);
  window.lastDay = window.firstDay + 1;
  // One has 10 uses and the second door 40 on the first day, so the bars are 20 and 80 high: One's
  // top is 232 - 20 = 212, and the other stands on it at 212 - 80 = 132.
  window.rows = {{1, "One", {10, 0}, {false, false}},
                 {2, "<b>&\"x\"\x01\x8E", {40, 100}, {false, false}}};
  const std::string chart = usageChart(window);
  // The plot is 648 pixels wide and 200 high from y 32; two days make slots of 324 pixels, the
  // bars 226.8 wide, and the busiest day's 100 uses are the full height.
  EXPECT_THAT(
      chart,
      AllOf(StartsWith("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"720\""),
            HasSubstr("<rect x=\"104.6\" y=\"212\" width=\"226.8\" height=\"20\" fill=\"#55f\">"
                      "<title>One, 2026-12-24: 10</title></rect>"),
            HasSubstr("<rect x=\"104.6\" y=\"132\" width=\"226.8\" height=\"80\" fill=\"#fff\">"
                      "<title>&lt;b&gt;&amp;&quot;x&quot;Ä, 2026-12-24: 40</title></rect>"),
            HasSubstr("<rect x=\"428.6\" y=\"32\" width=\"226.8\" height=\"200\" fill=\"#fff\">"),
            Not(HasSubstr("One, 2026-12-25")),  // no part for a day without uses
            HasSubstr(">Door uses per day, 2026-12-24 to 2026-12-25</text>"),
            HasSubstr(">100</text>"), HasSubstr(">50</text>"), HasSubstr(">0</text>"),
            HasSubstr(">12-24</text>"), HasSubstr(">12-25</text>"),
            HasSubstr(">&lt;b&gt;&amp;&quot;x&quot;Ä</text>"), Not(HasSubstr("<b>")),
            Not(HasSubstr("\x01")), Not(HasSubstr("script")), Not(HasSubstr("href")),
            EndsWith("</svg>\n")));
  // With no rows the result is an empty string, not an empty svg element.
  EXPECT_EQ(usageChart(UsageWindow{}), "");
}

TEST(UsageChart, GivesEachDoorItsWholeNameThreeToARowAndNamesTheBaseline) {
  // Names of 27 bytes, the longest molven.cfg holds, the last a block; one more byte is cut.
  const std::string name(26, 'W');
  UsageWindow window;
  window.firstDay = dayNumber(2026, 12, 24);
  window.lastDay = window.firstDay;
  for (long door = 1; door <= 4; ++door) {
    window.rows.push_back({door, name + "\xDB" + (door == 4 ? "X" : ""), {0}, {false}});
  }
  const std::string legendName =
      R"( text-anchor="start" font-family="DejaVu Sans Mono, monospace">)" + name + "█</text>\n";
  // The legend's rows start 36 pixels under the plot, at y 268, 18 pixels apart; its columns are
  // 216 pixels apart from the plot's left edge, each name 18 pixels right of its square.
  const auto legendShown =
      AllOf(HasSubstr(R"(<rect x="56" y="268" width="12" height="12" fill="#55f"/>)"
                      "\n<text x=\"74\" y=\"279\"" +
                      legendName),
            HasSubstr(R"(<rect x="272" y="268" width="12" height="12" fill="#fff"/>)"
                      "\n<text x=\"290\" y=\"279\"" +
                      legendName),
            HasSubstr(R"(<rect x="488" y="268" width="12" height="12" fill="#f55"/>)"
                      "\n<text x=\"506\" y=\"279\"" +
                      legendName),
            HasSubstr(R"(<rect x="56" y="286" width="12" height="12" fill="#f5f"/>)"
                      "\n<text x=\"74\" y=\"297\"" +
                      legendName),
            Not(HasSubstr("X")));
  EXPECT_THAT(usageChart(window),
              AllOf(legendShown, HasSubstr(R"(height="312")"), Not(HasSubstr("baseline"))));
  // The baseline's note takes a row of its own under the legend.
  window.baselineDay = window.firstDay;
  EXPECT_THAT(
      usageChart(window),
      AllOf(legendShown, HasSubstr(R"(height="330")"),
            HasSubstr(R"(<text x="56" y="315" text-anchor="start">2026-12-24 is the )"
                      "baseline: the history's first run records counts, not uses</text>")));
}

TEST(UsageChart, ScalesToOneTwoOrFiveTimesAPowerOfTen) {
  // The top mark is the smallest step not below the busiest day: 100 stays 100, but 101 goes on to
  // 200. No uses at all still give a scale of 1.
  const std::pair<double, std::string> cases[] = {
      {0, ">1</text>"},     {0.3, ">0.5</text>"}, {1, ">1</text>"},     {7, ">10</text>"},
      {100, ">100</text>"}, {101, ">200</text>"}, {250, ">500</text>"}, {1e20, ">1e+20</text>"},
  };
  for (const auto& [busiest, mark] : cases) {
    UsageWindow window;
    window.rows = {{1, "One", {busiest}, {false}}};
    EXPECT_THAT(usageChart(window), HasSubstr(mark)) << busiest;
  }
}

}  // namespace
}  // namespace molven::view
