#pragma once
// The colours of the doors, as the AVATAR bulletin gives its rows: seven attributes in turn from
// door 1, bright blue, bright white, bright red, bright magenta, bright cyan, bright green and
// yellow on black, then again from door 8.

#include <cstdint>
#include <string_view>

namespace molven::view {

/// The attribute (see attribute_sgr.h) of door number `door` (1 or more).
std::uint8_t doorAttribute(long door);

/// The colour of door number `door` (1 or more) as #rgb, the PC colour of its attribute's
/// foreground.
std::string_view doorColourHex(long door);

}  // namespace molven::view
