#pragma once
// Number conversions the run makes between its value types: each range ends the run with
// failure 6 "Overflow".

#include <cmath>
#include <cstdint>

#include "core/failure.h"
#include "core/values.h"

namespace molven {

/// The nearest whole number, halves to the even one; outside -32768..32767, infinite or NaN fails
/// with 6.
std::int16_t toInt16(double value, const Where& where = Where::current());

/// The largest whole number not greater than `value`.
double wholePart(double value);

/// A Count result as stored: beyond the single range fails with 6. Inline: each addition of a
/// counter file's loop goes through it.
inline Count storeCount(double value, const Where& where = Where::current()) {
  if (!(std::fabs(value) < kCountOverflow)) raiseRunFailure(Failure::Overflow, where);
  return static_cast<Count>(value);
}

}  // namespace molven
