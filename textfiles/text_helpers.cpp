/*
 * Builds and measures short texts: each builder checks its arguments first, then allocates inside
 * one shared wrapper that turns std::bad_alloc into a run failure raised at the caller's place.
 */
#include "textfiles/text_helpers.h"

#include <new>

#include "core/failure.h"

namespace molven {
namespace {

/// The text `make` builds; running out of memory while building it fails with 14.
template <class Make>
Text makeText(Make make, const Where& where) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    raiseRunFailure(Failure::OutOfStringSpace, where);
  }
}

}  // namespace

Text spaceRun(std::int16_t count, const Where& where) {
  // Must precede the cast to std::size_t, which would turn -1 into a huge length; 0 gives an empty
  // text.
  if (count < 0) raiseRunFailure(Failure::IllegalFunctionCall, where);
  return makeText([count] { return Text(static_cast<std::size_t>(count), ' '); }, where);
}

Text joinTexts(std::string_view first, std::string_view second, const Where& where) {
  if (first.size() + second.size() > kMaxTextLength)
    raiseRunFailure(Failure::IllegalFunctionCall, where);
  return makeText(
      [first, second] {
        Text joined;
        joined.reserve(first.size() + second.size());
        joined.append(first);
        joined.append(second);
        return joined;
      },
      where);
}

Text charText(std::int16_t code, const Where& where) {
  if (code < 0 || code > 255) raiseRunFailure(Failure::IllegalFunctionCall, where);
  // Codes 128 to 255 keep their bit pattern in the char: 200 is stored as byte 0xC8.
  return makeText([code] { return Text(1, static_cast<char>(code)); }, where);
}

// Exact up to 32,767 bytes, the largest std::int16_t.
std::int16_t textLength(std::string_view text) { return static_cast<std::int16_t>(text.size()); }

}  // namespace molven
