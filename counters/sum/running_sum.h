#pragma once
// The running sum of a counter file's fields as the buffered counter sum (counter_sum.h) adds
// them, private to it: exactly the sum of single-precision additions in file order, held as an
// integer while that is exact.

#include <climits>
#include <cmath>
#include <cstdint>

#include "core/values.h"

namespace molven {

/// 2^24: every whole number up to it is a single, so whole partial sums within it are exact.
inline constexpr std::int64_t kExactLimit = std::int64_t{1} << 24;

/// What a field's whole number is when its Count is not a whole number within 2^24.
inline constexpr std::int32_t kNotWhole = INT32_MIN;

/// A running sum of counter fields: exactly the sum of single-precision additions in file order,
/// held as an integer while that is exact, and the last field added.
struct RunningSum {
  Count sum = 0;
  Count last = 0;
  bool exact = false;      ///< the sum is `whole`, a whole number within 2^24
  std::int64_t whole = 0;  ///< the sum while it is exact

  /// Leaves the integer sum for good: from here on each field is one single-precision addition.
  void leaveExact() {
    if (exact) sum = static_cast<Count>(whole);
    exact = false;
  }
  /// Adds one field of `count`, whose whole number `wholeNumber` is within 2^24 or kNotWhole.
  /// `count` is below 2^103 in size, so that no addition to a finite sum reaches infinity.
  void addCount(Count count, std::int32_t wholeNumber) {
    if (exact) {
      const std::int64_t next = whole + wholeNumber;
      if (wholeNumber != kNotWhole && next >= -kExactLimit && next <= kExactLimit) {
        whole = next;
        last = count;
        return;
      }
      leaveExact();
    }
    last = count;
    sum += count;
  }
  /// The sum as a Count.
  Count count() const { return exact ? static_cast<Count>(whole) : sum; }
};

/// The running sum that starts from `sum`, with `last` as its last field.
inline RunningSum runningSumFrom(Count sum, Count last) {
  const bool exact = std::fabs(sum) <= static_cast<Count>(kExactLimit) && sum == std::trunc(sum);
  return {sum, last, exact, exact ? static_cast<std::int64_t>(sum) : 0};
}

}  // namespace molven
