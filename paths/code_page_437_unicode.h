#pragma once
// Code page 437 as names: the Unicode character each byte of a board's name stands for, as
// Windows maps its OEM code page 437 (ASCII as itself, the upper half its letters, box drawing
// and symbols). The console glyphs of the control bytes (textfiles/code_page_437.h) are no part
// of it: no name holds a control byte.

namespace molven {

/// The Unicode character (all of them lie in the Basic Multilingual Plane) of `byte` in a name.
char16_t unicodeOf437(unsigned char byte);

}  // namespace molven
