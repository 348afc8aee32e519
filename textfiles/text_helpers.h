#pragma once
// Building texts: each limit ends the run with failure 5 "Illegal function call".

#include <cstdint>
#include <string_view>

#include "core/failure.h"
#include "core/values.h"

namespace molven {

/// `count` spaces; a negative count fails with 5.
Text spaceRun(std::int16_t count, const Where& where = Where::current());

/// The bytes of `first`, then those of `second`; a result over 32767 bytes fails with 5.
Text joinTexts(std::string_view first, std::string_view second,
               const Where& where = Where::current());

/// The one-byte text holding `code`; a code outside 0 to 255 fails with 5.
Text charText(std::int16_t code, const Where& where = Where::current());

/// The number of bytes of a text.
std::int16_t textLength(std::string_view text);

}  // namespace molven
