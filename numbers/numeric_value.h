#pragma once
// The numeric value of a text: decimal form with optional exponent, or the "&H"/"&O" radix
// form, with an optional type character. Pure: bytes in, a value out (or a failure).

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/failure.h"
#include "core/values.h"

namespace molven {

/// How many bytes of a text its numeric value depends on: those past them are never looked at.
inline constexpr std::size_t kExaminedLength = 255;

/// The bytes passed over before a number, and before a field's first byte: space, tab and LF.
inline constexpr std::string_view kLeadingBlanks = " \t\n";

/// The numeric value of `text`, as a double. Only the first 255 bytes are examined; whatever
/// follows the number is ignored; a text that holds no number is 0. Fails with 6 when the value
/// is too large for a double and with 13 when a "%" or "&" type character does not fit.
NumericValue numericValue(std::string_view text, const Where& where = Where::current());

/// The Count of a number field's raw bytes: `numericValue`, then rounded to the nearest single
/// (ties to even). Fails with 6 when the value is beyond the single range.
Count countValue(std::string_view raw, const Where& where = Where::current());

/// The Count `countValue` gives `raw`, or nothing where `countValue` fails.
std::optional<Count> countValueIfValid(std::string_view raw);

}  // namespace molven
