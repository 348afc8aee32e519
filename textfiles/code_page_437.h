#pragma once
// Code page 437, the character set of the board's files, as a terminal of today shows it: each
// byte the glyph the PC screen shows for it, in UTF-8. The control bytes 0x01 to 0x1F have
// glyphs of their own there (0x01 is a smiling face, 0x1B an arrow), so a text shown this way
// holds no control byte at all and can send a terminal no control sequence.

#include <string>
#include <string_view>

namespace molven {

/// The UTF-8 form of the glyph of `byte`: ASCII 0x20 to 0x7E is itself (the returned view is
/// then `byte` itself), 0x00 a space, 0x7F a house.
std::string_view glyphOf(const char& byte);

/// `bytes` with every byte its glyph.
std::string glyphText(std::string_view bytes);

/// `byte` as the console shows it on a terminal: CR and LF as themselves, any other its glyph.
std::string_view terminalGlyph(const char& byte);

/// `bytes` as the console shows them on a terminal: CR and LF stay line ends, every other byte
/// is its glyph.
std::string terminalText(std::string_view bytes);

}  // namespace molven
