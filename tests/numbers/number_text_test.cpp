#include "numbers/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "numbers/numeric_value.h"

namespace molven {
namespace {

/// A Count with its display form and its record form.
struct FormCase {
  Count value;
  const char* display;
  const char* record;
};

TEST(NumberText, GivesTheDisplayAndRecordForms) {
  const std::vector<FormCase> cases = {
      {0.0f, " 0 ", "0"},
      {-0.0f, " 0 ", "0"},
      {1, " 1 ", "1"},
      {7, " 7 ", "7"},
      {-3, "-3 ", "-3"},
      {42, " 42 ", "42"},
      {123, " 123 ", "123"},
      {0.5f, " .5 ", ".5"},
      {-0.5f, "-.5 ", "-.5"},
      {2.5f, " 2.5 ", "2.5"},
      {-1234.5f, "-1234.5 ", "-1234.5"},
      // Seven digits of 1/3 read back as a different Count, those of 2/3 as the same one.
      {1.0f / 3, " .3333333 ", ".33333334"},
      {2.0f / 3, " .6666667 ", ".6666667"},
      {1234567, " 1234567 ", "1234567"},
      {9999999, " 9999999 ", "9999999"},
      {10000000, " 1E+07 ", "1E+07"},
      {12345678, " 1.234568E+07 ", "12345678"},
      {16777216, " 1.677722E+07 ", "16777216"},
      {0.0000001f, " .0000001 ", ".0000001"},
      {0.00000015f, " 1.5E-07 ", "1.5E-07"},
      {0.0001234f, " .0001234 ", ".0001234"},
      {0.01234567f, " 1.234567E-02 ", "1.234567E-02"},
      {0.00000001f, " 1E-08 ", "1E-08"},
      // The 8th significant digit of the Count nearest to 0.3 is 1.
      {0.3f, " .3 ", ".3"},
      // Only the 8th digit decides, and halves go up.
      {1234566.5f, " 1234567 ", "1234566.5"},
      {1234567.5f, " 1234568 ", "1234567.5"},
      // 0.01 is held as 0.009999999776...: seven nines and a 7 carry into one digit.
      {0.01f, " .01 ", ".01"},
      {-0.01f, "-.01 ", "-.01"},
      {0.99999994f, " .9999999 ", ".99999994"},
      // Past nine digits before the point the record form turns to the exponent form too.
      {123456792.0f, " 1.234568E+08 ", "123456790"},
      {1234567808.0f, " 1.234568E+09 ", "1.2345678E+09"},
      {std::numeric_limits<float>::max(), " 3.402823E+38 ", "3.4028235E+38"},
      {-std::numeric_limits<float>::max(), "-3.402823E+38 ", "-3.4028235E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 ", "1.401298E-45"},
      {std::numeric_limits<float>::min(), " 1.175494E-38 ", "1.1754944E-38"},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(displayForm(c.value), c.display) << c.value;
    EXPECT_EQ(numberText(c.value) + ' ', c.display) << c.value;
    EXPECT_EQ(recordForm(c.value), c.record) << c.value;
  }
}

TEST(NumberText, TheLongestTextFillsAPrintZone) {
  EXPECT_EQ(displayForm(-12345678.0f), "-1.234568E+07 ");
  EXPECT_EQ(displayForm(16777216.0f).size(), 14u);
}

/// The bits of `value` after a trip through its record form.
std::uint32_t readBackBits(Count value) {
  return std::bit_cast<std::uint32_t>(countValue(recordForm(value)));
}

TEST(RecordForm, EveryWholeCountReadsBack) {
  // The whole sweep takes some seconds; by default every 61st number and all near the ends.
  const bool full = std::getenv("MOLVEN_FULL_SWEEP") != nullptr;
  constexpr std::uint32_t kTop = 1u << 24;
  for (std::uint32_t whole = 0; whole <= kTop; ++whole) {
    if (!full && whole > 100000 && whole < kTop - 100000 && whole % 61 != 0) continue;
    const auto value = static_cast<Count>(whole);
    ASSERT_EQ(readBackBits(value), std::bit_cast<std::uint32_t>(value)) << whole;
    if (whole <= 9999999) {
      ASSERT_EQ(recordForm(value), std::to_string(whole));
    }
  }
}

TEST(RecordForm, EveryFiniteCountReadsBack) {
  std::mt19937 random(20240501);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int sample = 0; sample < 200000;) {
    const auto value = std::bit_cast<Count>(bits(random));
    if (!std::isfinite(value) || value == 0) continue;
    ++sample;
    ASSERT_EQ(readBackBits(value), std::bit_cast<std::uint32_t>(value))
        << recordForm(value) << " for " << std::hexfloat << value;
  }
}

}  // namespace
}  // namespace molven
