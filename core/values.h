#pragma once
// The value types every part of the run shares.

#include <cstddef>
#include <string>

namespace molven {

/// A string of 8-bit bytes, taken byte for byte: no case change, no character-set conversion.
using Text = std::string;

/// Every count, sum and grand total: IEEE single precision, each addition rounded to single.
using Count = float;

/// The smallest magnitude that no longer rounds to a finite Count: halfway between the largest
/// single and the next power of two, which rounds to the even side, infinity.
inline constexpr double kCountOverflow = 0x1.ffffffp127;

/// What the numeric value of a text gives: IEEE double precision.
using NumericValue = double;

/// The longest text the run can hold.
inline constexpr std::size_t kMaxTextLength = 32767;

}  // namespace molven
