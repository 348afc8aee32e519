#pragma once
// Summing a counter file's usual lines in place, straight from an input
// channel's buffer: the fast path of the consolidation's sum. It takes a field
// only when the general rules would give the same Count and consume the same
// bytes, and adds it as the general path would; every other field is left,
// untouched, to the general path.

#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "textio/channels.h"
#include "textio/text.h"

namespace molven {

/// A counter line: an optional '-', digits with at most one '.' among them, and
/// CR LF, a lone LF or a comma. At most nine digits; with a point, at most
/// seven, three of them after it.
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

/// The length of the counter line at the start of `bytes`, its delimiter
/// included, all of it within `bytes`, with what it holds in `line`; 0 when
/// `bytes` does not start with one (a space, a
/// '+', an exponent, a lone CR, a 0x1A, a field that runs to the end of
/// `bytes`, ...).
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

/// The Count of a number field's raw bytes when they are the text of a counter line (its
/// delimiter left out), as `countOf` gives it; false when they are not.
bool counterTextCount(std::string_view raw, Count& count);

/// The Counts of the counter line texts that the buffered sum has read, kept from one buffer to
/// the next so that a text seen before is not read again: a counter file holds few distinct
/// texts. Exact: an entry's key is the whole text (up to seven bytes, none of them a 0x00, so that
/// the zeros above it tell its length).
class LineTexts {
 public:
  static constexpr std::size_t kLongest = 7;

  /// The key of the text of `length` bytes (1 to kLongest) before `end`, eight bytes readable
  /// before `end`.
  static std::uint64_t keyOf(const std::uint8_t* end, std::size_t length) {
    // the text, zeros above it: a shift by 64 - 8 * length, taken modulo 64 as the machine does
    return counter_text::load64(end - 8) >> ((0 - 8 * length) & 63);
  }
  /// The entry of `key`: its Count and, for a whole number, that number, or nothing.
  struct Entry {
    std::uint64_t key = 0;  ///< 0 for none: a key holds a text of one byte or more
    Count count = 0;
    std::int32_t whole = kNotWhole;
  };
  static constexpr std::int32_t kNotWhole = INT32_MIN;

  const Entry& find(std::uint64_t key) const { return entries_[slotOf(key)]; }
  void keep(std::uint64_t key, const CounterLine& line);

 private:
  static constexpr int kSlotBits = 12;
  static std::size_t slotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }
  std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

/// Takes the counter lines in a row at the channel's read position, adding each
/// to `sum` as one single-precision addition would (6 when the sum leaves the
/// Count range; `sum` and `last` then hold what they held before that addition)
/// and keeping the last in `last`; stops at the first field that is not one, or
/// at the end of the buffer. While the sum is a whole number within 2^24, whole
/// numbers are added up as integers, which is exact, and a run of the same line
/// is added in one step. True when it stopped at the end of the buffer or at a
/// last line the buffer cuts short (fewer than kLongestUnreadKept bytes, no LF
/// among them), for the refill that keeps it.
bool addBufferedCounterLines(Channel& channel, Count& sum, Count& last, LineTexts& texts,
                             const Where& where);

}  // namespace molven
