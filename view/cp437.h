#pragma once
// Code page 437, the PC's character set, as UTF-8. The lower half is ASCII and is not covered
// here; each byte of the upper half, 0x80 to 0xFF, stands for exactly one Unicode character.

#include <string_view>

namespace molven::view {

/// The UTF-8 form of the CP437 character `byte`; `byte` must be 0x80 or above.
std::string_view cp437UpperToUtf8(unsigned char byte);

}  // namespace molven::view
