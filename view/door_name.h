#pragma once
// A door's name as the history views show it: the name's code page 437 bytes, each one character
// cell, with the control bytes (0x00 to 0x1F and 0x7F) left out, so no name can move the cursor
// or send a terminal an escape of its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace molven::view {

/// The shown bytes of the name `name`, at most `cells` of them.
std::string shownName(std::string_view name, std::size_t cells);

/// `bytes`, code page 437 without control bytes, as UTF-8.
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace molven::view
