// Adding up blocks of digit lines straight from a buffer, with the widest vectors the processor
// has, with the baseline ones and with none: which lines a block reading takes, and the sum it
// leaves.

#include "textio/digit_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <string>
#include <vector>

#include "textio/counter_line_sum.h"

namespace molven {
namespace {

// Reads `bytes` with addDigitLines from `skip` bytes in, the bytes around them readable; the sum
// starts from `start`.
struct Reading {
  std::size_t stoppedAt = 0;  // from the start of `bytes`
  RunningSum sum;
};
Reading readDigitLines(const std::string& bytes, std::size_t skip, RunningSum start) {
  std::vector<std::uint8_t> buffer(kBlockLength + bytes.size() + kBlockLength, 'x');
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + kBlockLength);
  const std::uint8_t* const begin = buffer.data() + kBlockLength;
  Reading reading{0, start};
  reading.stoppedAt = static_cast<std::size_t>(
      addDigitLines(begin + skip, begin + bytes.size(), reading.sum) - begin);
  return reading;
}

std::string times(const std::string& line, int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += line;
  return bytes;
}

class DigitLinesTest : public ::testing::TestWithParam<BlockInstructions> {
 protected:
  void SetUp() override { useBlockInstructions(GetParam()); }
  void TearDown() override { useBlockInstructions(BlockInstructions::Widest); }
};

TEST_P(DigitLinesTest, TakeWholeBlocksOfShortWholeNumbersAndStopWhereTheyEnd) {
  struct Case {
    std::string bytes;
    std::size_t skip;
    std::size_t stoppedAt;
    std::int64_t whole;  // the exact sum from 0
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"12\r\n345\r\n6\r\n0\r\n", 0, 15, 363},
      {"7\n0042\n9999\n", 0, 12, 10048},
      {"9" "12\n", 1, 4, 12},                 // the byte before the first line is not its digit
      {"12\n34", 0, 3, 12},                  // a line the buffer cuts waits for the next one
      {"12\n3x\n", 0, 0, 0},                 // another byte: the block is left to the rules
      {"1\n12345\n", 0, 0, 0},               // five digits
      {"1\n\n2\n", 0, 0, 0},                 // an empty line
      {"\n12\r\n", 0, 0, 0},                // an empty line first, before CR LF lines
      {"1\r\n2\n", 0, 0, 0},                 // CR LF and a lone LF in one block
      {"1\r\r\n", 0, 0, 0},                  // a CR that ends no line
      {times("5\n", 40), 0, 80, 200},        // more lines than one look takes
      {times("123\r\n", 30) + "1", 0, 150, 3690},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const Reading reading = readDigitLines(c.bytes, c.skip, runningSumFrom(0, -1));
    EXPECT_EQ(reading.stoppedAt, c.stoppedAt);
    EXPECT_TRUE(reading.sum.exact);
    EXPECT_EQ(reading.sum.whole, c.whole);
  }
}

TEST_P(DigitLinesTest, AddEachLineInSinglePrecisionBeyondTheIntegerSum) {
  // beyond 2^24 the steps are 2: 2^24 + 2 + 1 rounds to 2^24 + 4 (a tie, to even), + 3 then
  // to 2^24 + 8, and so on: the sum of single-precision additions in file order, in any block
  const std::string bytes = times("1\n3\n", 20) + times("7777\r\n", 21);
  Count expected = 0x1p24f + 2;
  for (int n = 0; n < 20; ++n) expected = (expected + 1.0f) + 3.0f;
  const Reading whole = readDigitLines(bytes.substr(0, 80), 0, runningSumFrom(0x1p24f + 2, 0));
  EXPECT_EQ(whole.stoppedAt, 80u);
  EXPECT_FALSE(whole.sum.exact);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(whole.sum.sum), std::bit_cast<std::uint32_t>(expected));
  EXPECT_EQ(whole.sum.last, 3.0f);
  const Reading crLf = readDigitLines(bytes.substr(80), 0, whole.sum);
  for (int n = 0; n < 21; ++n) expected += 7777.0f;
  EXPECT_EQ(crLf.stoppedAt, 21u * 6);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(crLf.sum.sum), std::bit_cast<std::uint32_t>(expected));
  EXPECT_EQ(crLf.sum.last, 7777.0f);
}

TEST_P(DigitLinesTest, LeaveABlockThatCouldCarryTheIntegerSumBeyond2To24) {
  const Reading near = readDigitLines("99\n", 0, runningSumFrom(0x1p24f - 100, 0));
  EXPECT_EQ(near.stoppedAt, 0u) << "lines the integer sum cannot take unchecked";
  const Reading far = readDigitLines("99\n", 0, runningSumFrom(0x1p24f - 32 * 9999, 0));
  EXPECT_EQ(far.stoppedAt, 3u);
  EXPECT_EQ(far.sum.whole, (std::int64_t{1} << 24) - 32 * 9999 + 99);
}

// With 64-byte vectors, lines with a '-' first or a point are taken too, each with the Count its
// text has; the baseline instructions leave them to the rules.
TEST_P(DigitLinesTest, TakeSignsAndPointsWithTheWidestInstructions) {
  struct Case {
    std::string bytes;
    std::vector<Count> counts;  // empty: the block is left to the rules
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"1.5\r\n-1\r\n0.25\r\n-2.5\r\n", {1.5f, -1, 0.25f, -2.5f}},
      {"9.999\n0.001\n-.5\n5.\n-0\n", {9.999f, 0.001f, -0.5f, 5, 0}},
      {"-1234\n.123\n12.3\n", {-1234, 0.123f, 12.3f}},
      {"2.5\n7\n1.25\n3\n5.\n7\n", {2.5f, 7, 1.25f, 3, 5, 7}},  // points of lines before
      {"1.2345\n", {}},  {"12.345\n", {}},  {"1.2.3\n", {}},  {"--1\n", {}},
      {"1-\n", {}},      {"-\n", {}},       {".\n", {}},       {"-1\r\n-2\n", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const RunningSum start = runningSumFrom(0x1p24f + 2, 0);
    const Reading reading = readDigitLines(c.bytes, 0, start);
    if (c.counts.empty() || !takesMarkedLines()) {
      EXPECT_EQ(reading.stoppedAt, 0u);
      continue;
    }
    Count expected = start.sum;
    for (const Count count : c.counts) expected += count;
    EXPECT_EQ(reading.stoppedAt, c.bytes.size());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(reading.sum.sum),
              std::bit_cast<std::uint32_t>(expected));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(reading.sum.last),
              std::bit_cast<std::uint32_t>(c.counts.back()));
  }
  // the integer sum takes whole numbers of either sign, and leaves a fraction to the rules
  const Reading wholes = readDigitLines("-1\n5\n-7\n", 0, runningSumFrom(0, 0));
  EXPECT_EQ(wholes.stoppedAt, takesMarkedLines() ? 8u : 0u);
  EXPECT_EQ(wholes.sum.whole, takesMarkedLines() ? -3 : 0);
  EXPECT_EQ(readDigitLines("1.5\n", 0, runningSumFrom(0, 0)).stoppedAt, 0u);
  EXPECT_EQ(readDigitLines("-99\n", 0, runningSumFrom(-0x1p24f + 100, 0)).stoppedAt, 0u)
      << "lines the integer sum cannot take unchecked";
}

// Every line with a point that the widest instructions take gets the Count the rules give its
// text, bit for bit: each read alone, from a sum of 0 in single precision, which it then is.
TEST_P(DigitLinesTest, GiveEveryShortDecimalTheCountOfItsText) {
  if (!takesMarkedLines()) GTEST_SKIP() << "these instructions leave such lines to the rules";
  for (std::uint32_t digits = 0; digits <= 9999; ++digits) {
    for (int decimals = 1; decimals <= 3; ++decimals) {
      std::string text = std::to_string(digits);
      text.insert(
          0, static_cast<std::size_t>(std::max(0, decimals + 1 - static_cast<int>(text.size()))),
          '0');
      text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
      for (const std::string& line : {text, "-" + text}) {
        const Reading reading = readDigitLines(line + "\n", 0, RunningSum{0, 0, false, 0});
        Count expected = 0;
        ASSERT_TRUE(counterTextCount(line, expected)) << line;
        ASSERT_EQ(reading.stoppedAt, line.size() + 1) << line;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(reading.sum.last),
                  std::bit_cast<std::uint32_t>(expected))
            << line;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, DigitLinesTest,
                         ::testing::Values(BlockInstructions::Widest, BlockInstructions::Baseline,
                                           BlockInstructions::Scalar),
                         [](const auto& instructions) {
                           switch (instructions.param) {
                             case BlockInstructions::Widest: return "Widest";
                             case BlockInstructions::Baseline: return "Baseline";
                             case BlockInstructions::Scalar: return "Scalar";
                           }
                           return "";
                         });

}  // namespace
}  // namespace molven
