#include "view/attribute_sgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace molven::view {
namespace {

// PC colour n is ANSI colour kAnsi[n], in the foreground bits and in the background bits.
TEST(AttributeSgr, MapsEachPcColourToItsAnsiNumberInBothPlanes) {
  const std::string kAnsi = "04261537";
  for (std::uint8_t pc = 0; pc < 8; ++pc) {
    SCOPED_TRACE(static_cast<int>(pc));
    const char ansi = kAnsi[pc];
    EXPECT_EQ(attributeSgr(pc), std::string("\x1b[0;3") + ansi + ";40m");
    EXPECT_EQ(attributeSgr(static_cast<std::uint8_t>(pc << 4)),
              std::string("\x1b[0;30;4") + ansi + "m");
  }
}

TEST(AttributeSgr, AddsIntensityAndBlinkFromTheirBits) {
  struct Case {
    std::uint8_t attribute;
    const char* sgr;
  };
  const Case cases[] = {
      {0x0E, "\x1b[0;1;33;40m"},    // yellow: brown with high intensity
      {0x9E, "\x1b[0;1;5;33;44m"},  // the same blinking, on blue
      {0xC4, "\x1b[0;5;31;41m"},    // red on red, blinking
      {0x7F, "\x1b[0;1;37;47m"},    // bright white on white
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attributeSgr(c.attribute), c.sgr) << static_cast<int>(c.attribute);
  }
}

}  // namespace
}  // namespace molven::view
