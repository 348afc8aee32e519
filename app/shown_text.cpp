/*
 * Turns texts into printable form and tells UTF-8 from other bytes. Board texts go straight to the
 * glyph conversion; system names are walked one UTF-8 sequence at a time with utf8Sequence, which
 * isUtf8BeyondAscii uses as well. Both walks advance by dropping what they have handled from the
 * front of their view.
 */
#include "app/shown_text.h"

#include <cstdio>

#include "textfiles/code_page_437.h"

namespace molven {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` and its code point, or 0 when
// it starts with no valid sequence (an overlong form, a surrogate or a code point past U+10FFFF
// included).
std::size_t utf8Sequence(std::string_view text, char32_t& codePoint) {
  // Needs a non-empty text. codePoint may have changed even when 0 comes back, so callers test the
  // length first.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // C0 80 decodes to 0, below the least 0x80 for two bytes, so it is refused.
  if (codePoint < least || codePoint > 0x10FFFF || surrogate) return 0;
  return length;
}

bool isControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

std::string shownBoardText(const Text& text) { return glyphText(text); }

std::string shownSystemText(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    char32_t codePoint = 0;
    std::size_t length = utf8Sequence(text, codePoint);
    if (length == 0 || isControl(codePoint)) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[0]));
      shown += escape;
      // Steps one byte even for a two-byte control: C2 85 (U+0085) has its lead escaped here, then
      // 85 alone starts no valid sequence, giving \xC2\x85.
      length = 1;
    } else {
      shown += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return shown;
}

bool isUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  while (!text.empty()) {
    char32_t codePoint = 0;
    const std::size_t length = utf8Sequence(text, codePoint);
    if (length == 0) return false;
    beyond = beyond || length > 1;
    text.remove_prefix(length);
  }
  return beyond;
}

}  // namespace molven
