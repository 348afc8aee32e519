#pragma once
// Texts that --check shows but did not make, as printable text that can send a terminal no
// control sequence. The board's own texts (names, paths of molven.cfg) are code page 437 and
// show as the glyphs callers see; names the system gives (the board's directory, a user's name)
// show as the UTF-8 text they hold, with every control character and every byte that is not
// UTF-8 written as \xNN.

#include <string>
#include <string_view>

#include "core/values.h"

namespace molven {

/// A text of the board as its callers see it: each byte its code page 437 glyph.
std::string shownBoardText(const Text& text);

/// A name of the system: printable UTF-8 as it is, C0 and C1 controls, DEL and bytes outside a
/// valid UTF-8 sequence as \xNN.
std::string shownSystemText(std::string_view text);

/// Whether `text` holds a byte above 0x7F and is valid UTF-8: a text made in a UTF-8 editor.
bool isUtf8BeyondAscii(std::string_view text);

}  // namespace molven
