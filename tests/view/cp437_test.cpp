#include "view/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace molven::view {
namespace {

TEST(Cp437, SamplesDecodeToTheirCharacters) {
  struct Case {
    unsigned char byte;
    std::string_view utf8;
  };
  const Case cases[] = {
      {0x80, "Ç"}, {0x82, "é"}, {0x9E, "₧"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"},
      {0xC4, "─"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xEE, "ε"}, {0xFE, "■"},
      {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437UpperToUtf8(c.byte), c.utf8) << std::hex << static_cast<int>(c.byte);
  }
}

/// The code point of `utf8` when it is exactly one well-formed two- or three-byte character.
char32_t singleCodePoint(std::string_view utf8) {
  auto at = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf8[i]));
  };
  auto continues = [&](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
  if (utf8.size() == 2 && (at(0) & 0xE0) == 0xC0 && continues(1)) {
    return ((at(0) & 0x1F) << 6) | (at(1) & 0x3F);
  }
  if (utf8.size() == 3 && (at(0) & 0xF0) == 0xE0 && continues(1) && continues(2)) {
    return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
  }
  return 0;
}

// Each of the 128 bytes is its own printable, non-ASCII character: no gap, no repeat, no byte
// left as a C1 control or as a half-encoded sequence.
TEST(Cp437, UpperHalfIsOneHundredTwentyEightDistinctPrintableCharacters) {
  std::set<char32_t> seen;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t codePoint = singleCodePoint(cp437UpperToUtf8(static_cast<unsigned char>(byte)));
    EXPECT_GE(codePoint, 0xA0u) << std::hex << byte;
    seen.insert(codePoint);
  }
  EXPECT_EQ(seen.size(), 128u);
}

}  // namespace
}  // namespace molven::view
