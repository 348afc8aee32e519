#include "paths/extended_name.h"

#include <gtest/gtest.h>

#include <string>

#include "paths/code_page_437_unicode.h"
#include "textfiles/code_page_437.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace molven {
namespace {

TEST(ExtendedName, ADriveOrAUncNameTakesItsExtendedForm) {
  EXPECT_EQ(extendedName("C:\\BBS\\DOORS\\LANTERN.CNT"), u"\\\\?\\C:\\BBS\\DOORS\\LANTERN.CNT");
  EXPECT_EQ(extendedName("C:\\"), u"\\\\?\\C:\\");
  EXPECT_EQ(extendedName("\\\\server\\bbs\\a.cnt"), u"\\\\?\\UNC\\server\\bbs\\a.cnt");
  EXPECT_EQ(extendedName("C:\\\x82t\xE9\\\xFF\xB0"), u"\\\\?\\C:\\\u00E9t\u0398\\\u00A0\u2591");
}

/// The UTF-8 of `unit`, a character of the Basic Multilingual Plane.
std::string utf8Of(char16_t unit) {
  std::string bytes;
  if (unit < 0x80) {
    bytes += static_cast<char>(unit);
  } else if (unit < 0x800) {
    bytes += static_cast<char>(0xC0 | (unit >> 6));
    bytes += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (unit >> 12));
    bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (unit & 0x3F));
  }
  return bytes;
}

// A name's character is the character the console shows for the same byte, every byte of the
// upper half; ASCII is itself.
TEST(CodePage437Unicode, NamesAreTheCharactersTheConsoleShows) {
  for (unsigned byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;  // the console shows a house for DEL, which no name holds
    const char asByte = static_cast<char>(byte);
    EXPECT_EQ(utf8Of(unicodeOf437(static_cast<unsigned char>(byte))), glyphOf(asByte))
        << std::hex << byte;
  }
}

#if defined(_WIN32)
// The characters are those of the system's own code page 437.
TEST(CodePage437Unicode, NamesAreTheSystemsCodePage437) {
  for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
    const char asByte = static_cast<char>(byte);
    wchar_t unit = 0;
    ASSERT_EQ(MultiByteToWideChar(437, 0, &asByte, 1, &unit, 1), 1) << std::hex << byte;
    EXPECT_EQ(static_cast<char16_t>(unit), unicodeOf437(static_cast<unsigned char>(byte)))
        << std::hex << byte;
  }
}
#endif

}  // namespace
}  // namespace molven
