// The decoder drawing on a terminal screen: AVATAR codes and characters in, terminal text out.

#include "view/avatar_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "view/terminal_screen.h"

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

/// The terminal text for `input` given in `blocks`, in order.
std::string decodeBlocks(const std::vector<std::string_view>& blocks, Colour colour) {
  std::string out;
  TerminalScreen screen(colour, out);
  AvatarDecoder decoder(screen);
  for (std::string_view block : blocks) {
    decoder.decode(block);
  }
  decoder.finish();
  return out;
}

/// The terminal text for `input` given in one block.
std::string decodeWhole(std::string_view input, Colour colour) {
  return decodeBlocks({input}, colour);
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
    {"line ends", "a\r\nb\rc\nd\r\n\r\ne\n\r", "a\nb\nc\nd\n\ne\n\n\x1b[0m", "a\nb\nc\nd\n\ne\n\n"},
    {"control bytes and unknown commands dropped, tab kept",
     "a\x16\x03"
     "b\x1b[31mc\x7F\td\x00"
     "e"s,
     "ab[31mc\tde\x1b[0m", "ab[31mc\tde"},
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
    const std::string_view input = c.input;
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      EXPECT_EQ(decodeBlocks({input.substr(0, cut), input.substr(cut)}, Colour::On), c.withColour)
          << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t at = 0; at < input.size(); ++at) {
      bytes.push_back(input.substr(at, 1));
    }
    EXPECT_EQ(decodeBlocks(bytes, Colour::On), c.withColour);
  }
}

// Of the control bytes, tab is drawn, CR and LF end a line and three start codes; every other
// one, ESC and DEL among them, is dropped rather than shown as a glyph, so nothing a file holds
// reaches the terminal as a control.
TEST(AvatarDecoder, ControlBytesAreDroppedExceptTabLineEndsAndCodes) {
  const std::map<unsigned char, std::string> kKept = {
      {'\t', "a\tb"}, {'\n', "a\nb"},
      {'\r', "a\nb"}, {0x0C, "a\x1b[2J\x1b[Hb"},  // clear the screen
      {0x16, "a"},  // a command: 'b' is an unknown one, dropped with it
      {0x19, "a"},  // a repeat of 'b', cut short by the end
  };
  for (unsigned byte = 0x00; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
    const auto control = static_cast<unsigned char>(byte);
    const auto kept = kKept.find(control);
    const std::string expected = kept == kKept.end() ? "ab" : kept->second;
    EXPECT_EQ(decodeWhole(std::string{'a', static_cast<char>(control), 'b'}, Colour::On),
              expected + "\x1b[0m")
        << "byte " << byte;
  }
}

}  // namespace
}  // namespace molven::view
