// Code page 437 as a terminal shows it: every byte a glyph, none of them a control character.

#include "textfiles/code_page_437.h"

#include <gtest/gtest.h>

namespace molven {
namespace {

TEST(CodePage437, KnownGlyphs) {
  const std::vector<std::pair<char, std::string_view>> cases = {
      {'\x00', " "},      {'\x01', "\u263A"}, {'\x07', "\u2022"}, {'\x0C', "\u2640"},
      {'\x1B', "\u2190"}, {'\x1F', "\u25BC"}, {'A', "A"},         {'\x7F', "\u2302"},
      {'\x80', "\u00C7"}, {'\x9B', "\u00A2"}, {'\xB0', "\u2591"}, {'\xE1', "\u00DF"},
      {'\xFE', "\u25A0"}, {'\xFF', "\u00A0"},
  };
  for (const auto& [byte, glyph] : cases) {
    EXPECT_EQ(glyphOf(byte), glyph) << int(static_cast<unsigned char>(byte));
  }
}

// No byte's glyph is a C0 control, DEL or a C1 control (U+0080 to U+009F, C2 80 to C2 9F).
TEST(CodePage437, NoGlyphIsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    const std::string_view glyph = glyphOf(byte);
    ASSERT_FALSE(glyph.empty()) << code;
    const auto lead = static_cast<unsigned char>(glyph[0]);
    EXPECT_TRUE(lead >= 0x20 && lead != 0x7F) << code;
    if (lead == 0xC2) {
      EXPECT_GE(static_cast<unsigned char>(glyph[1]), 0xA0) << code;
    }
  }
}

TEST(CodePage437, TerminalTextKeepsLineEnds) {
  EXPECT_EQ(terminalText("a\x1b[2J\r\n\xE1\n"), "a\u2190[2J\r\n\u00DF\n");
  EXPECT_EQ(glyphText("\r\n"), "\u266A\u25D9");
}

}  // namespace
}  // namespace molven
