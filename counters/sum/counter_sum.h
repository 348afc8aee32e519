#pragma once
// Summing a counter file's number fields straight from an input channel's buffered bytes: the fast
// path of the sum of a counter file. A field is taken only when the general rules would give it
// the same Count and consume the same bytes, and the fields taken are added as the general path
// adds them: in file order, one single-precision addition each (as integers while that is exact).
// The few fields it cannot take are left, untouched, to the general rules.
//
// The rest of the folder is private to it: digit_lines.h adds whole blocks of short whole numbers,
// counter_text.h reads one usual line's text eight bytes at once, field_runs.h reads every other
// field by its text, field_texts.h keeps the Counts of the texts read before, and running_sum.h
// is the sum they add to.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/values.h"
#include "counters/sum/field_texts.h"

namespace molven {

/// How the summing sorts a block of buffered bytes: with 16-byte vectors (SSE2 on x86-64, NEON on
/// 64-bit ARM; a build that knows neither sorts a byte at a time here too), or a byte at a time.
enum class SumWay { Vectors, ByteByByte };

/// The way the build's processors read fastest, which the program always uses; tests run each.
inline constexpr SumWay kFastestSumWay =
#if defined(__SSE2__) || (defined(__AARCH64EL__) && defined(__ARM_NEON))
    SumWay::Vectors;
#else
    SumWay::ByteByByte;
#endif

/// How many bytes after a field that `BufferedCounterSum::add` does not take are best read by the
/// general rules: a stretch that holds one such field often holds more, and the sum would look at
/// them twice.
inline constexpr std::size_t kBytesLeftToRules = 64;

/// What `BufferedCounterSum::add` took.
struct TakenBytes {
  std::size_t length = 0;  ///< the bytes of the fields it added, from the start
  /// It stopped at the end of the bytes, or at last fields that may go on past them (fewer than
  /// kLongestUnreadKept bytes), which a refill that keeps them lets it read whole.
  bool wantsRefill = false;
};

/// The sum of one counter file's usual fields, buffer after buffer. It keeps the Counts of the
/// texts it has read, so that a text seen before is not read again (a counter file holds few).
class BufferedCounterSum {
 public:
  explicit BufferedCounterSum(SumWay way = kFastestSumWay) : way_(way) {}

  /// Adds the number fields in a row at the start of `bytes` to `sum`, keeping the last in `last`,
  /// up to the first that it leaves to the general rules or the end of `bytes`. It takes the
  /// fields that end before the last comma or LF of `bytes` (or its last usual line), shorter
  /// than 64 bytes, with no 0x00 or 0x1A in them, whose Count the general rules give without a
  /// failure and below 2^103 in size. kScanMargin bytes before and after `bytes` must be readable.
  TakenBytes add(std::span<const std::uint8_t> bytes, Count& sum, Count& last);

 private:
  SumWay way_;
  FieldTexts texts_;
  LongFieldTexts longTexts_;
};

}  // namespace molven
