#pragma once
// The decimal digits of a number text.

namespace molven {

/// Whether `c` is one of the ASCII digits 0 to 9.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace molven
