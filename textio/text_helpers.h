#pragma once
// The small text and number helpers the bulletins build their lines with. Each limit ends the
// run with a numbered failure.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "textio/failure.h"
#include "textio/text.h"

namespace molven {

/// `count` spaces; a negative count fails with 5.
Text spaceRun(std::int16_t count, const Where& where = Where::current());

/// The bytes of `first`, then those of `second`; a result over 32767 bytes fails with 5.
Text joinTexts(std::string_view first, std::string_view second, const Where& where = Where::current());

/// The one-byte text holding `code`; a code outside 0 to 255 fails with 5.
Text charText(std::int16_t code, const Where& where = Where::current());

/// The number of bytes of a text.
std::int16_t textLength(std::string_view text);

/// The nearest whole number, halves to the even one; outside -32768..32767, infinite or NaN fails
/// with 6.
std::int16_t toInt16(double value, const Where& where = Where::current());

/// The largest whole number not greater than `value`.
double wholePart(double value);

/// How a loop counter compares with its limit, exactly.
enum class Comparison { Less, Equal, Greater };
Comparison compareCounts(double counter, double limit);

/// A Count result as stored: beyond the single range fails with 6. Inline: each addition of a
/// counter file's loop goes through it.
inline Count storeCount(double value, const Where& where = Where::current()) {
  // The smallest magnitude that no longer rounds to a finite single: halfway between the largest
  // single and the next power of two, which rounds to the even side, infinity.
  constexpr double kCountOverflow = 0x1.ffffffp127;
  if (!(std::fabs(value) < kCountOverflow)) raiseRunFailure(Failure::Overflow, where);
  return static_cast<Count>(value);
}

}  // namespace molven
