#include "numbers/number_helpers.h"

#include <cmath>

namespace molven {

std::int16_t toInt16(double value, const Where& where) {
  // The run keeps the default rounding mode, to nearest with halves to even.
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) raiseRunFailure(Failure::Overflow, where);
  return static_cast<std::int16_t>(rounded);
}

double wholePart(double value) { return std::floor(value); }

}  // namespace molven
