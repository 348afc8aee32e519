// Adding up blocks of digit lines straight from a buffer, each way (with vectors and a byte at a
// time): which lines a block reading takes, and the sum it leaves.

#include "counters/sum/digit_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <string>
#include <vector>

namespace molven {
namespace {

// Reads `bytes` with addDigitLines from `skip` bytes in, the bytes around them readable; the sum
// starts from `start`.
struct Reading {
  std::size_t stoppedAt = 0;  // from the start of `bytes`
  RunningSum sum;
};
Reading readDigitLines(const std::string& bytes, std::size_t skip, RunningSum start, SumWay way) {
  std::vector<std::uint8_t> buffer(kBlockLength + bytes.size() + kBlockLength, 'x');
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + kBlockLength);
  const std::uint8_t* const begin = buffer.data() + kBlockLength;
  Reading reading{0, start};
  reading.stoppedAt = static_cast<std::size_t>(
      addDigitLines(begin + skip, begin + bytes.size(), reading.sum, way) - begin);
  return reading;
}

std::string times(const std::string& line, int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += line;
  return bytes;
}

class DigitLinesTest : public ::testing::TestWithParam<SumWay> {
 protected:
  Reading read(const std::string& bytes, std::size_t skip, RunningSum start) const {
    return readDigitLines(bytes, skip, start, GetParam());
  }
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
      {"12,345\n6,0,", 0, 11, 363},          // a comma ends a field as a lone LF does
      {"1,,2,", 0, 0, 0},                    // an empty field
      {"1\r\n2,", 0, 0, 0},                  // CR LF and a comma in one block
      {" 12\r\n  3\r\n 7\r\n", 0, 14, 22},    // blanks before the digits are no part of them
      {" \n5\n  ,", 0, 7, 5},                // blanks alone: an empty field, 0
      {"12 \n", 0, 0, 0},                    // a blank after the digits ends the text
      {"1 2\n", 0, 0, 0},                    // two texts in one line
      {"  123\n", 0, 0, 0},                  // five bytes before the line end
      {times("5\n", 40), 0, 80, 200},        // more lines than one look takes
      {times("123\r\n", 30) + "1", 0, 150, 3690},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const Reading reading = read(c.bytes, c.skip, runningSumFrom(0, -1));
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
  const Reading whole = read(bytes.substr(0, 80), 0, runningSumFrom(0x1p24f + 2, 0));
  EXPECT_EQ(whole.stoppedAt, 80u);
  EXPECT_FALSE(whole.sum.exact);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(whole.sum.sum), std::bit_cast<std::uint32_t>(expected));
  EXPECT_EQ(whole.sum.last, 3.0f);
  const Reading crLf = read(bytes.substr(80), 0, whole.sum);
  for (int n = 0; n < 21; ++n) expected += 7777.0f;
  EXPECT_EQ(crLf.stoppedAt, 21u * 6);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(crLf.sum.sum), std::bit_cast<std::uint32_t>(expected));
  EXPECT_EQ(crLf.sum.last, 7777.0f);
}

TEST_P(DigitLinesTest, LeaveABlockThatCouldCarryTheIntegerSumBeyond2To24) {
  const Reading near = read("99\n", 0, runningSumFrom(0x1p24f - 100, 0));
  EXPECT_EQ(near.stoppedAt, 0u) << "lines the integer sum cannot take unchecked";
  // ten lines that would carry it 95,000 beyond 2^24, where it is no longer exact
  const Reading across = read(times("9999\n", 10), 0, runningSumFrom(0x1p24f - 5000, 0));
  EXPECT_EQ(across.stoppedAt, 0u);
  const Reading far = read("99\n", 0, runningSumFrom(0x1p24f - 32 * 9999, 0));
  EXPECT_EQ(far.stoppedAt, 3u);
  EXPECT_EQ(far.sum.whole, (std::int64_t{1} << 24) - 32 * 9999 + 99);
}

// A block with a '-' or a point in it is left to the reading of counter lines' texts.
TEST_P(DigitLinesTest, LeaveSignsAndPointsToTheTexts) {
  for (const std::string bytes : {"1.5\r\n-1\r\n", "9.999\n", "-1234\n", "2\n-7\n", "-\n", ".\n"}) {
    EXPECT_EQ(read(bytes, 0, runningSumFrom(0x1p24f + 2, 0)).stoppedAt, 0u) << bytes;
    EXPECT_EQ(read(bytes, 0, runningSumFrom(0, 0)).stoppedAt, 0u) << bytes;
  }
  EXPECT_EQ(read("-99\n", 0, runningSumFrom(-0x1p24f + 100, 0)).stoppedAt, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, DigitLinesTest,
                         ::testing::Values(SumWay::Vectors, SumWay::ByteByByte),
                         [](const auto& way) {
                           return way.param == SumWay::Vectors ? "Vectors" : "ByteByByte";
                         });

}  // namespace
}  // namespace molven
