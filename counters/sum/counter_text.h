#pragma once
// The text of one counter line, private to the buffered counter sum (counter_sum.h): which bytes
// are one, and the Count the rules give it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/values.h"

namespace molven {

/// A counter line: an optional '-', digits with at most one '.' among them, and CR LF, a lone LF or
/// a comma, blanks before and after its text. At most nine digits; with a point, at most seven,
/// three of them after it.
struct CounterLine {
  std::uint32_t digits = 0;    ///< all its digits, the point left out, as one whole number
  std::uint32_t decimals = 0;  ///< how many of them follow the point
  bool negative = false;
};

namespace counter_text {

/// The most digits after the point that a counter line holds.
inline constexpr std::uint32_t kMaxDecimals = 3;

/// The eight bytes at `at`, the first in the lowest byte, whatever the machine's byte order.
inline std::uint64_t load64(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

/// `byte` in each of eight bytes.
inline constexpr std::uint64_t everyByte(std::uint8_t byte) { return 0x0101010101010101ull * byte; }

/// The whole number that eight digit values 0 to 9 spell, the first in the
/// lowest byte.
inline std::uint32_t valueOfDigits(std::uint64_t digits) {
  digits = (digits * 2561) >> 8;  // pairs of digits, 10 * first + second, in every other byte
  digits = ((digits & 0x00FF00FF00FF00FFull) * 6553601) >> 16;  // fours, in 16 bits each
  return static_cast<std::uint32_t>(((digits & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

}  // namespace counter_text

/// Reads the text of a counter line (without its delimiter), the `length` bytes
/// (1 to 8) before `end`, eight bytes at once: eight bytes before `end` must be
/// readable. Gives what it holds in `line`, or false when it is not the text of
/// a counter line. Without `kMarks` each of the bytes must be a digit.
template <bool kMarks>
[[gnu::always_inline]] inline bool decodeCounterText(const std::uint8_t* end, std::size_t length,
                                                     CounterLine& line) {
  using counter_text::everyByte;
  const std::uint64_t values = counter_text::load64(end - 8) ^ everyByte('0');  // text on top
  std::size_t digitBytes = length;
  line.negative = false;
  line.decimals = 0;
  if constexpr (kMarks) {
    line.negative = end[-static_cast<std::ptrdiff_t>(length)] == '-';
    digitBytes -= line.negative;
    if (digitBytes == 0) return false;
  }
  const std::uint64_t text = ~std::uint64_t{0} << (64 - 8 * digitBytes);
  std::uint64_t digits = values & text;
  if constexpr (kMarks) {
    // the high bit of each byte that is not a digit 0 to 9 (no carry crosses a
    // byte)
    const std::uint64_t nonDigits =
        (((values & everyByte(0x7F)) + everyByte(0x76)) | values) & everyByte(0x80) & text;
    if (nonDigits != 0) {
      const int point = std::countr_zero(nonDigits) / 8;  // the one byte that is not a digit
      if ((nonDigits & (nonDigits - 1)) != 0 || digitBytes == 1 ||
          ((values >> (8 * point)) & 0xFF) != ('.' ^ '0')) {
        return false;
      }
      line.decimals = static_cast<std::uint32_t>(7 - point);
      if (line.decimals > counter_text::kMaxDecimals) return false;
      const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
      digits = (digits & ((~std::uint64_t{0} << (8 * point)) << 8)) | ((digits & below) << 8);
    }
  }
  line.digits = counter_text::valueOfDigits(digits);
  return true;
}

/// The length of the counter line at the start of `bytes`, blanks before and after its text and
/// its delimiter included, all of it within `bytes`, with what it holds in `line`; 0 when `bytes`
/// does not start with one (a '+', an exponent, a tab, a lone CR, a 0x1A, a field that runs to the
/// end of `bytes`, ...).
std::size_t counterLineLength(std::span<const std::uint8_t> bytes, CounterLine& line);

/// The Count of a counter line: the value its text has (the digits, exact as a double, divided by
/// the power of ten of its point, which is that value correctly rounded to double) rounded once
/// to single; '-0' and '-0.0' are positive zero.
inline Count countOf(const CounterLine& line) {
  static constexpr double kPowersOfTen[counter_text::kMaxDecimals + 1] = {1, 10, 100, 1000};
  if (line.decimals == 0) {
    const std::int64_t whole = line.digits;
    return static_cast<Count>(line.negative ? -whole : whole);  // "-0" is a positive zero
  }
  const double magnitude = line.digits / kPowersOfTen[line.decimals];
  return static_cast<Count>(line.negative ? 0.0 - magnitude : magnitude);
}

}  // namespace molven
