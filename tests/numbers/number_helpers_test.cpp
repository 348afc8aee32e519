/*
 * Checks the narrowing of a double to a 16-bit whole number and to a Count: which way ties go and
 * where each range ends. Values outside must raise failure 6.
 */
#include "numbers/number_helpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <vector>

#include "support/failure_of.h"

namespace molven {
namespace {

using testing::failureOf;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ToInt16, RoundsHalvesToEven) {
  const std::vector<std::pair<double, std::int16_t>> cases = {
      {2.5, 2},           {3.5, 4},           {-2.5, -2},       {-0.4, 0},   {0.5, 0},
      {1.5, 2},           {-1.5, -2},         {2.4999, 2},      {2.5001, 3}, {32767.4, 32767},
      {-32768.5, -32768}, {-32767.5, -32768}, {32766.5, 32766},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(toInt16(value), expected) << value;
}

TEST(ToInt16, OutsideTheRangeOverflows) {
  // The limit applies after rounding: 32767.5 is a tie that goes to the even 32768 and fails,
  // while -32768.5 goes to -32768 and still fits.
  for (const double value :
       {32767.5, -32768.6, 32768.0, -32769.0, 1e10, kInfinity, -kInfinity, kNaN}) {
    EXPECT_EQ(failureOf([value] { toInt16(value); }), 6) << value;
  }
}

TEST(StoreCount, RoundsToSingleAndOverflowsBeyondItsRange) {
  // 16777217 is 2^24 + 1, halfway between two Counts, and goes to the even one, 16777216.
  const std::vector<std::pair<double, Count>> kept = {
      {16777217.0, 16777216.0f},    {0.1, 0.1f},   {FLT_MAX, FLT_MAX},
      {0x1.fffffefp127, FLT_MAX},                   // just under halfway to the next power of two
      {-0x1.fffffefp127, -FLT_MAX}, {1e-50, 0.0f},  // too small becomes 0 without failing
  };
  for (const auto& [value, expected] : kept) EXPECT_EQ(storeCount(value), expected) << value;
  // 0x1.ffffffp127 lies exactly halfway between FLT_MAX and 2^128, and that tie already overflows.
  for (const double value : {0x1.ffffffp127, -0x1.ffffffp127, 1e300, kInfinity, -kInfinity, kNaN}) {
    EXPECT_EQ(failureOf([value] { storeCount(value); }), 6) << value;
  }
}

}  // namespace
}  // namespace molven
