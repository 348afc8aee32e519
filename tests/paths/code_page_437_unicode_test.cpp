#include "paths/code_page_437_unicode.h"

#include <gtest/gtest.h>

#include <string>

#include "support/emulator.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace molven {
namespace {

#if defined(_WIN32)
/// The character the system's own code page 437 gives `byte`, or 0 when it has none.
char16_t systemCharacterOf(unsigned char byte) {
  const char asByte = static_cast<char>(byte);
  wchar_t character = 0;
  return MultiByteToWideChar(437, 0, &asByte, 1, &character, 1) == 1
             ? static_cast<char16_t>(character)
             : 0;
}

/// Windows always has its code pages.
bool converterMissingUnderEmulation() { return false; }
#else
/// The character glibc's converter from code page 437 gives `byte`, or 0 when it has none.
char16_t systemCharacterOf(unsigned char byte) {
  const iconv_t converter = iconv_open("UTF-16BE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in = static_cast<char>(byte);
  char* inAt = &in;
  std::size_t inLeft = 1;
  unsigned char out[2] = {};
  char* outAt = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  const std::size_t converted = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  return converted == static_cast<std::size_t>(-1) ? 0
                                                   : static_cast<char16_t>(out[0] << 8 | out[1]);
}

/// Whether glibc's converter cannot be had: an emulated architecture's C library comes without
/// its converter modules; the build machine's own run compares the same table.
bool converterMissingUnderEmulation() {
  const iconv_t probe = iconv_open("UTF-16BE", "CP437");
  if (probe != reinterpret_cast<iconv_t>(-1)) iconv_close(probe);
  return probe == reinterpret_cast<iconv_t>(-1) && testing::underEmulation();
}
#endif

TEST(CodePage437Unicode, EveryByteOfANameIsTheSystemsCharacter) {
  if (converterMissingUnderEmulation()) GTEST_SKIP() << "no code page 437 converter here";
  for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
    EXPECT_EQ(unicodeOf437(static_cast<unsigned char>(byte)),
              systemCharacterOf(static_cast<unsigned char>(byte)))
        << std::hex << byte;
  }
}

}  // namespace
}  // namespace molven
