#pragma once
// Adding up the lines that most counter files hold -- a whole number of one to four digits, maybe
// after blanks (one to four bytes in all), and a CR LF, a lone LF or a comma -- a 64-byte block at
// a time, straight from an input channel's buffer; private to the buffered counter sum
// (counter_sum.h). A block is taken only when every line that ends in it is such a line, and its
// lines are added exactly as the field-by-field reading adds them: as integers while the sum is a
// whole number within 2^24, else one single-precision addition each, in file order, each line's
// Count the one the rules give.

#include <cstddef>
#include <cstdint>

#include "core/values.h"
#include "counters/sum/counter_sum.h"
#include "counters/sum/running_sum.h"

namespace molven {

/// How many bytes one look at a buffer's bytes sorts out.
inline constexpr std::size_t kBlockLength = 64;

/// Whether `byte` is a digit '0' to '9'.
inline bool isDigitByte(std::uint8_t byte) { return static_cast<std::uint8_t>(byte - '0') <= 9; }

/// The most digits in a line that `addDigitLines` takes.
inline constexpr std::size_t kDigitLineDigits = 4;

/// Bit i of the result: the `kLength` bytes from byte i on are all marked in `bytes`.
template <std::size_t kLength>
constexpr std::uint64_t runsOf(std::uint64_t bytes) {
  if constexpr (kLength == 1) {
    return bytes;
  } else {
    constexpr std::size_t kFirst = kLength - kLength / 2;
    return runsOf<kFirst>(bytes) & (runsOf<kLength / 2>(bytes) >> kFirst);
  }
}

/// Whether each of the lines that `lineFeeds` ends, within `lines` (a block's bytes up to its
/// last LF), holds a text of 1 to `kLongest` bytes: `returns` holds a CR before each LF, or none.
template <std::size_t kLongest>
bool shortTexts(std::uint64_t lineFeeds, std::uint64_t returns, std::uint64_t lines) {
  const std::uint64_t delimiters = returns != 0 ? returns : lineFeeds;  // the first byte of each
  const std::uint64_t starts = ((lineFeeds << 1) | 1) & lines;
  if ((starts & delimiters) != 0) return false;  // an empty line
  return runsOf<kLongest + 1>(lines & ~(lineFeeds | returns)) == 0;
}

/// Adds the lines of the blocks in a row from `at` (the start of a line, before `end`) whose lines
/// all hold 1 to kDigitLineDigits bytes, blanks and then digits (blanks alone are an empty field),
/// ended all by CR LF or all by a lone LF or a comma, sorting each block's bytes the `way` given,
/// for as long as the sum can take a block's lines without a check: in single precision, or as an
/// integer far enough within 2^24. Gives where it stopped: after the last LF it took, or `at`. The
/// kBlockLength bytes before and after [at, end) must be readable.
const std::uint8_t* addDigitLines(const std::uint8_t* at, const std::uint8_t* end, RunningSum& sum,
                                  SumWay way);

}  // namespace molven
