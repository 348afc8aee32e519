/*
 * Pins down the edges of the text and number helpers: the longest text, rounding at ties, and the
 * ends of the int16 and single-precision ranges. Accepted values are compared directly; rejected
 * ones run inside failureOf, whose result must be 5 for a bad text argument and 6 for a number out
 * of range.
 */
#include "textio/text_helpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "support/failure_of.h"

namespace molven {
namespace {

using testing::failureOf;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TextHelpers, BuildTextsWithinTheirLimits) {
  EXPECT_EQ(spaceRun(0), "");
  EXPECT_EQ(spaceRun(3), "   ");
  EXPECT_EQ(textLength(spaceRun(32767)), 32767);
  // The lengths are given explicitly because the NUL byte would otherwise end the literal early.
  EXPECT_EQ(joinTexts("ab", Text("\0\xFF", 2)), Text("ab\0\xFF", 4));
  const Text joined = joinTexts(Text(16384, 'x'), Text(16383, 'y'));
  EXPECT_EQ(joined, Text(16384, 'x') + Text(16383, 'y'));
  EXPECT_EQ(charText(255), "\xFF");
  EXPECT_EQ(charText(0), Text(1, '\0'));
  EXPECT_EQ(charText(65), "A");
}

TEST(TextHelpers, LimitsFailWithIllegalFunctionCall) {
  // The limit holds for the combined length: 16384 + 16384 is 32768, one too many, and 32768 bytes
  // fail even when joined to an empty text.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"spaceRun(-1)", [] { spaceRun(-1); }},
      {"join 16384 + 16384", [] { joinTexts(Text(16384, 'x'), Text(16384, 'y')); }},
      {"join 32768 + 0", [] { joinTexts(Text(32768, 'x'), ""); }},
      {"charText(256)", [] { charText(256); }},
      {"charText(-1)", [] { charText(-1); }},
  };
  for (const auto& [name, operation] : cases) EXPECT_EQ(failureOf(operation), 5) << name;
}

TEST(ToInt16, RoundsHalvesToEven) {
  const std::vector<std::pair<double, std::int16_t>> cases = {
      {2.5, 2},         {3.5, 4},          {-2.5, -2},      {-0.4, 0},  {0.5, 0},
      {1.5, 2},         {-1.5, -2},        {2.4999, 2},     {2.5001, 3}, {32767.4, 32767},
      {-32768.5, -32768}, {-32767.5, -32768}, {32766.5, 32766},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(toInt16(value), expected) << value;
}

TEST(ToInt16, OutsideTheRangeOverflows) {
  // The range is judged after rounding: 32767.5 is a tie that goes to the even 32768 and
  // overflows, while -32768.5 in the test above goes to -32768 and fits.
  for (const double value :
       {32767.5, -32768.6, 32768.0, -32769.0, 1e10, kInfinity, -kInfinity, kNaN}) {
    EXPECT_EQ(failureOf([value] { toInt16(value); }), 6) << value;
  }
}

TEST(WholePart, RoundsTowardMinusInfinity) {
  // -1e-300 gives -1, where cutting off the fraction would give 0.
  const std::vector<std::pair<double, double>> cases = {
      {-0.5, -1.0}, {2.0, 2.0}, {6.0 / 7.0, 0.0}, {-7.0, -7.0}, {14.0 / 7.0, 2.0}, {-1e-300, -1.0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(wholePart(value), expected) << value;
}

TEST(CompareCounts, ComparesExactly) {
  const float one = 1.0f;
  const float justAbove = std::nextafter(one, 2.0f);
  EXPECT_EQ(compareCounts(one, justAbove), Comparison::Less);
  EXPECT_EQ(compareCounts(justAbove, one), Comparison::Greater);
  EXPECT_EQ(compareCounts(one, one), Comparison::Equal);
  EXPECT_EQ(compareCounts(-0.0, 0.0), Comparison::Equal);
}

TEST(StoreCount, RoundsToSingleAndOverflowsBeyondItsRange) {
  // 16777217 is 2^24 + 1, halfway between two singles, and goes to the even one, 2^24.
  const std::vector<std::pair<double, Count>> kept = {
      {16777217.0, 16777216.0f},
      {0.1, 0.1f},
      {FLT_MAX, FLT_MAX},
      {0x1.fffffefp127, FLT_MAX},  // just under halfway to the next power of two
      {-0x1.fffffefp127, -FLT_MAX},
      {1e-50, 0.0f},  // too small becomes 0 without failing
  };
  for (const auto& [value, expected] : kept) EXPECT_EQ(storeCount(value), expected) << value;
  // 0x1.ffffffp127 lies exactly halfway between FLT_MAX and 2^128; the tie goes to 2^128, which a
  // single cannot hold.
  for (const double value : {0x1.ffffffp127, -0x1.ffffffp127, 1e300, kInfinity, -kInfinity, kNaN}) {
    EXPECT_EQ(failureOf([value] { storeCount(value); }), 6) << value;
  }
}

}  // namespace
}  // namespace molven
