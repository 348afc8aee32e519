#include "textfiles/code_page_437.h"

#include <array>

#include "paths/code_page_437_unicode.h"

namespace molven {
namespace {

/// The UTF-8 form of the glyph of each control byte, 0x00 to 0x1F.
// clang-format off
constexpr std::array<std::string_view, 32> kControlGlyphs = {
    // the glyphs the PC screen shows for the control bytes
    " ", "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5", "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82", "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC", "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90", "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",
};
// clang-format on

/// A character of the Basic Multilingual Plane in UTF-8.
struct Utf8Character {
  std::array<char, 3> bytes{};
  std::size_t size = 0;
};

/// `character` (0x80 or above) in UTF-8.
constexpr Utf8Character utf8Of(char16_t character) {
  if (character < 0x800) {
    return {
        {static_cast<char>(0xC0 | (character >> 6)), static_cast<char>(0x80 | (character & 0x3F))},
        2};
  }
  return {{static_cast<char>(0xE0 | (character >> 12)),
           static_cast<char>(0x80 | ((character >> 6) & 0x3F)),
           static_cast<char>(0x80 | (character & 0x3F))},
          3};
}

/// The glyphs of the bytes 0x80 to 0xFF: the characters they stand for in a name.
constexpr std::array<Utf8Character, 128> kUpperGlyphs = [] {
  std::array<Utf8Character, 128> glyphs{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = utf8Of(kCodePage437UpperHalf[i]);
  return glyphs;
}();

constexpr std::string_view kHouse = "\xE2\x8C\x82";  // U+2302, the glyph of 0x7F

}  // namespace

std::string_view glyphOf(const char& byte) {
  const auto code = static_cast<unsigned char>(byte);
  if (code < 0x20) return kControlGlyphs[code];
  if (code >= 0x80) {
    const Utf8Character& glyph = kUpperGlyphs[code - 0x80];
    return {glyph.bytes.data(), glyph.size};
  }
  if (code == 0x7F) return kHouse;
  return {&byte, 1};
}

std::string glyphText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char& byte : bytes) text += glyphOf(byte);
  return text;
}

std::string_view terminalGlyph(const char& byte) {
  return byte == '\r' || byte == '\n' ? std::string_view(&byte, 1) : glyphOf(byte);
}

std::string terminalText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char& byte : bytes) text += terminalGlyph(byte);
  return text;
}

}  // namespace molven
