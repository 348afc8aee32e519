#include "numbers/numeric_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/failure.h"
#include "support/failure_of.h"

namespace molven {
namespace {

using testing::failureOf;

/// A text and what it reads as: a value (bit for bit, so the sign of a zero counts), or a failure.
struct ValueCase {
  std::string text;
  double value;
  int failure = 0;
};

TEST(NumericValue, ReadsEachFormAndFailsWhereItMust) {
  // clang-format off
  const std::vector<ValueCase> cases = {
      // Decimal form; blanks anywhere inside are stepped over.
      {"", 0}, {" 3 ", 3}, {"1 2", 12}, {"- 5", -5}, {"\t\n7", 7}, {"1\r2", 12}, {"+4", 4},
      {"1 E 2", 100}, {"1.2.3", 1.2}, {"2.5e-1", 0.25}, {"1d3", 1000}, {"5E", 5}, {"5E+", 5},
      {"5EAST", 5}, {"5-3", 5}, {"12abc", 12}, {".5", 0.5}, {"1E3.5", 1000},
      // No digit, or zeros only: positive zero whatever the sign and exponent.
      {"-", 0}, {"-0", 0}, {"-0.0E5", 0}, {".", 0}, {"E5", 0}, {"abc", 0}, {"\"5\"", 0},
      {"0E999999", 0},
      // Eighteen significant digits: leading zeros do not count, digits past them before the
      // point count as zeros, after it they are dropped. Both texts below lie just past a tie
      // that the kept digits round to even, so reading every digit would round up instead.
      {"000000000000000000001", 1}, {"0.000000000000000000001234", 1.234e-21},
      {"4611686018427394569", 4611686018427394048.0},
      {"144115188075855888.1", 144115188075855872.0},
      // Range of a double.
      {"1.7976931348623157E308", std::numeric_limits<double>::max()}, {"1.8E308", 0, 6},
      {"1E400", 0, 6}, {"-1E400", 0, 6}, {"1E99999999999999999999", 0, 6},
      {"1E-400", 0}, {"1E-99999999999999999999", 0},
      {"4.9E-324", std::numeric_limits<double>::denorm_min()},
      // Radix form: nothing is stepped over inside it.
      {"&H10", 16}, {"&h1f", 31}, {"&HFFFF", -1}, {"&H7FFF", 32767}, {"&H8000", -32768},
      {"&O17", 15}, {"&17", 15}, {"&8", 0}, {"&H10000", 65536}, {"&HFFFFFFFF", -1},
      {"&H-10", -16}, {"&H-10000", -65536}, {"&", 0}, {"&H", 0}, {"& H10", 0}, {"&H 10", 0},
      {" &H10", 16}, {"&H123456789", 0x12345678}, {"&O40000000000", 0x20000000},
      // Type characters.
      {"5!", 5}, {"5#", 5}, {"12%", 12}, {"12 %", 12}, {"-32768%", -32768}, {"32768%", 0, 13},
      {"1.5%", 0, 13}, {"40000%", 0, 13}, {"1E2%", 0, 13}, {"70000&", 70000},
      {"-2147483648&", -2147483648.0}, {"3000000000&", 0, 13}, {"1.0&", 0, 13},
      {"&HFFFF&", 65535}, {"&HFFFF%", -1}, {"&H10000%", 0, 13}, {"&H10 &", 16},
      // Only the first 255 bytes are examined.
      {std::string(254, ' ') + "12", 1},
  };
  // clang-format on
  for (const ValueCase& c : cases) {
    double value = 0;
    EXPECT_EQ(failureOf([&] { value = numericValue(c.text); }), c.failure) << c.text;
    if (c.failure == 0) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
          << c.text << " gave " << value;
    }
  }
}

/// The value a decimal text of digits `digits`, its point after `beforePoint` of them and
/// exponent `exponent`, must have: its first 18 digits times the power of ten they stand for,
/// correctly rounded by the C library's own decimal conversion; infinite where it overflows.
double decimalOracle(const std::string& digits, int beforePoint, int exponent, bool negative) {
  const int kept = std::min(static_cast<int>(digits.size()), 18);
  const std::string text = (negative ? "-" : "") +
                           digits.substr(0, static_cast<std::size_t>(kept)) + "e" +
                           std::to_string(beforePoint - kept + exponent);
  return std::strtod(text.c_str(), nullptr);
}

/// A decimal text: `digits` with a point after `beforePoint` of them (none when that is all of
/// them) and the exponent after an "E" (none when it is 0).
std::string decimalText(const std::string& digits, int beforePoint, int exponent, bool negative) {
  std::string text = negative ? "-" : "";
  text += digits.substr(0, static_cast<std::size_t>(beforePoint));
  if (beforePoint < static_cast<int>(digits.size()))
    text += "." + digits.substr(static_cast<std::size_t>(beforePoint));
  if (exponent != 0) text += "E" + std::to_string(exponent);
  return text;
}

/// Whether `text` reads as the oracle's value, both as a double and as a Count.
void expectOracleValue(const std::string& digits, int beforePoint, int exponent, bool negative) {
  const std::string text = decimalText(digits, beforePoint, exponent, negative);
  const double expected = decimalOracle(digits, beforePoint, exponent, negative);
  double value = 0;
  const int failure = failureOf([&] { value = numericValue(text); });
  if (std::isinf(expected)) {
    EXPECT_EQ(failure, 6) << text;
    return;
  }
  ASSERT_EQ(failure, 0) << text;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
      << text << " gave " << value << ", not " << expected;
  Count count = 0;
  const int countFailure = failureOf([&] { count = countValue(text); });
  if (std::fabs(expected) >= kCountOverflow) {
    EXPECT_EQ(countFailure, 6) << text;
  } else {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(count),
              std::bit_cast<std::uint32_t>(static_cast<Count>(expected)))
        << text;
  }
}

TEST(NumericValue, DecimalTextsAreTheirKeptDigitsCorrectlyRounded) {
  std::mt19937 random(22);
  const auto below = [&](int bound) {
    return static_cast<int>(random() % static_cast<unsigned>(bound));
  };
  const auto randomDigits = [&](int count) {
    std::string digits(1, static_cast<char>('1' + below(9)));
    while (static_cast<int>(digits.size()) < count) digits += static_cast<char>('0' + below(10));
    return digits;
  };
  // Every digit count, each with the smallest, the largest and random digits, every place of the
  // point, exponents around the exact powers of ten and at the edges of both ranges.
  const std::vector<int> exponents = {0,   1,    -1,  15,  -15,  21,   -21,  22,   -22, 23,
                                      -23, 24,   -24, 30,  -30,  38,   -38,  39,   -45, -46,
                                      300, -300, 308, 309, -307, -308, -323, -324, -325};
  for (int count = 1; count <= 21; ++count) {
    const std::vector<std::string> samples = {
        "1" + std::string(static_cast<std::size_t>(count - 1), '0'),
        std::string(static_cast<std::size_t>(count), '9'), randomDigits(count)};
    for (const std::string& digits : samples) {
      for (int beforePoint = 0; beforePoint <= count; ++beforePoint) {
        for (const int exponent : exponents) {
          expectOracleValue(digits, beforePoint, exponent, below(2) == 1);
        }
      }
    }
  }
  // Whole numbers around the largest one every double holds, and others, times small powers.
  const std::vector<std::string> edges = {
      "9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994",
      "9007199254740995", "18014398509481985", "4503599627370497", "123456789012345678",
      // each, times one of 10^0 to 10^19, a tie between two doubles, which rounds to even
      "304950795171547488", "473264219014387456", "12026593411227936", "64627767351408128",
      "9444732965765120", "12089258196598784", "9903520543145984", "16226317724811264",
      "16642207998017536"};
  for (const std::string& digits : edges) {
    for (int exponent = -25; exponent <= 25; ++exponent) {
      expectOracleValue(digits, static_cast<int>(digits.size()), exponent, false);
    }
  }
  for (int sample = 0; sample < 200000; ++sample) {
    const std::string digits = randomDigits(1 + below(19));
    const int beforePoint = below(static_cast<int>(digits.size()) + 1);
    expectOracleValue(digits, beforePoint, below(61) - 30, below(2) == 1);
  }
}

TEST(NumericValue, AFailureNamesTheCallersPlace) {
  const Place here = Place::of(Where::current());
  try {
    numericValue("1E400");
    FAIL() << "no failure";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.place().segment, here.segment);
    EXPECT_EQ(failure.place().offset, here.offset + 2);
  }
}

/// A raw number field and its Count (bit for bit), or a failure.
struct CountCase {
  std::string raw;
  float count;
  int failure = 0;
};

TEST(CountValue, RoundsToTheNearestSingleWithinItsRange) {
  // clang-format off
  const std::vector<CountCase> cases = {
      {"0.1", 0.1f}, {"16777217", 16777216.0f}, {"16777219", 16777220.0f},
      {"1\n2", 12}, {"-0", 0}, {"abc", 0}, {"1E-46", 0},
      {"3.4028235E38", std::numeric_limits<float>::max()},
      {"-3.4028235E38", -std::numeric_limits<float>::max()},
      {"3.4028236E38", 0, 6}, {"-3.4028236E38", 0, 6}, {"1E39", 0, 6}, {"1E400", 0, 6},
      {"1.5%", 0, 13},
  };
  // clang-format on
  for (const CountCase& c : cases) {
    float count = 0;
    EXPECT_EQ(failureOf([&] { count = countValue(c.raw); }), c.failure) << c.raw;
    if (c.failure == 0) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(count), std::bit_cast<std::uint32_t>(c.count))
          << c.raw << " gave " << count;
    }
  }
  EXPECT_EQ(numericValue("1E39"), 1E39);
}

TEST(CountValue, PlainDigitsGiveTheSameCountAsTheFullReading) {
  // clang-format off
  std::vector<std::string> raws = {
      "0",        "-0",        "+0",         "7",         "-3",         "+42",
      "007",      "000000000", "999999999",  "-999999999", "16777217",  "16777219",
      "33554435", "123456789", "-123456789", "1234567890", "-",         "+",
      "1-",       "12a",       "1 2",        " 5",        "5 ",
  };
  // clang-format on
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> whole(-999999999, 999999999);
  for (int sample = 0; sample < 20000; ++sample) raws.push_back(std::to_string(whole(random)));
  for (const std::string& raw : raws) {
    const auto general = static_cast<float>(numericValue(raw));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(countValue(raw)), std::bit_cast<std::uint32_t>(general))
        << raw;
  }
}

}  // namespace
}  // namespace molven
