#include "view/avatar_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace molven::view {
namespace {

/// Line 2 of molven's AVATAR bulletin: the title, the version and the board's name.
constexpr std::string_view kTitleLine =
    "                      \x16\x01\x10\x8EMOLVEN V.10\x16\x01\x10\x86\xE1   "
    "\x16\x01\x10\x89@\x16\x01\x10\x8BQuillpond\r\n";
/// The line of molven's AVATAR bulletin with the total, its number blinking.
constexpr std::string_view kTotalLine =
    "\x16\x01\x10\x8F            Doors have been used a total of \x16\x01\x10\x8C\x16\x02 9 "
    "\x16\x01\x10\x8F times!\r\n";

/// Everything the decoder writes for `input` given in one block.
std::string decodeWhole(std::string_view input, Colour colour) {
  AvatarDecoder decoder(colour);
  return decoder.decode(input) + decoder.finish();
}

using namespace std::string_literals;

/// An input and the text it decodes to, with colour and without.
struct Case {
  const char* name;
  std::string input;
  std::string withColour;
  std::string withoutColour;
};

/// The decoder's cases; each is also decoded cut into blocks.
const Case kCases[] = {
    {"molven title line", std::string(kTitleLine),
     "                      \x1b[0;1;33;40mMOLVEN V.10\x1b[0;33;40mß   \x1b[0;1;34;40m@"
     "\x1b[0;1;36;40mQuillpond\n\x1b[0m",
     "                      MOLVEN V.10ß   @Quillpond\n"},
    {"molven total line", std::string(kTotalLine),
     "\x1b[0;1;37;40m            Doors have been used a total of \x1b[0;1;31;40m\x1b[5m 9 "
     "\x1b[0;1;37;40m times!\n\x1b[0m",
     "            Doors have been used a total of  9  times!\n"},
    {"clear screen, attribute byte without DLE and with blink", "\x0C\x16\x01\x9EHi",
     "\x1b[2J\x1b[H\x1b[0;1;5;33;44mHi\x1b[0m", "Hi"},
    {"repeat", "\x19-\x05|\x19\xC4\x03|\x19x\x00|"s, "-----|───||\x1b[0m", "-----|───||"},
    {"repeat count above 127", "\x19.\xC8", std::string(200, '.') + "\x1b[0m",
     std::string(200, '.')},
    {"a repeated character is never a code", "\x19\x0C\x02\x19\x16\x01x", "x\x1b[0m", "x"},
    {"line ends", "a\r\nb\rc\nd\r\n\r\ne\n\r", "a\nb\nc\nd\n\ne\n\n\x1b[0m",
     "a\nb\nc\nd\n\ne\n\n"},
    {"control bytes and unknown commands dropped, tab kept",
     "a\x16\x03" "b\x1b[31mc\x7F\td\x00" "e"s, "ab[31mc\tde\x1b[0m", "ab[31mc\tde"},
    {"a code cut short by the end", "ab\x16\x01\x10", "ab\x1b[0m", "ab"},
};

TEST(AvatarDecoder, DecodesTextAndCodesWithAndWithoutColour) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeWhole(c.input, Colour::On), c.withColour);
    EXPECT_EQ(decodeWhole(c.input, Colour::Off), c.withoutColour);
  }
}

// Every cut of the input into two blocks, and one byte at a time, gives the same text.
TEST(AvatarDecoder, BlockBoundariesDoNotChangeTheText) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      AvatarDecoder decoder(Colour::On);
      std::string out = decoder.decode(c.input.substr(0, cut));
      out += decoder.decode(c.input.substr(cut));
      EXPECT_EQ(out + decoder.finish(), c.withColour) << "cut at " << cut;
    }
    AvatarDecoder decoder(Colour::On);
    std::string out;
    for (char byte : c.input) {
      out += decoder.decode(std::string_view(&byte, 1));
    }
    EXPECT_EQ(out + decoder.finish(), c.withColour);
  }
}

}  // namespace
}  // namespace molven::view
