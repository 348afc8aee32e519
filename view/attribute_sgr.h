#pragma once
// A PC text-screen attribute as an ANSI select-graphic-rendition escape. The attribute byte holds
// the foreground colour in bits 0-2, high intensity in bit 3, the background colour in bits 4-6
// and blink in bit 7; colours are numbered in PC order (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 white), which swaps blue with red and cyan with brown against ANSI's.
//
// The escape starts with a reset, so nothing of an earlier attribute (blink included) outlives
// it: ESC [ 0 ; 1 (high intensity) ; 5 (blink) ; 3f ; 4b m, the 1 and the 5 only when set.

#include <cstdint>
#include <string>

namespace molven::view {

/// The escape that makes the terminal draw in `attribute`.
std::string attributeSgr(std::uint8_t attribute);

}  // namespace molven::view
