#include "view/cp437.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "tests/support/emulator.h"
#include "view/avatar_decoder.h"
#include "view/terminal_screen.h"

namespace molven::view {
namespace {

TEST(Cp437, SamplesDecodeToTheirCharacters) {
  struct Case {
    unsigned char byte;
    std::string_view utf8;
  };
  const Case cases[] = {
      {0x80, "Ç"}, {0x82, "é"}, {0x9E, "₧"},      {0xB0, "░"}, {0xB1, "▒"},
      {0xB2, "▓"}, {0xC4, "─"}, {0xC9, "╔"},      {0xDB, "█"}, {0xE1, "ß"},
      {0xEE, "ε"}, {0xFE, "■"}, {0xFF, "\u00A0"},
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

#if defined(_WIN32)
/// `bytes` converted from code page 437 to UTF-8 by Windows' own converters.
std::string systemCp437ToUtf8(const std::string& bytes) {
  const int length = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  const int units = MultiByteToWideChar(437, 0, bytes.data(), length, wide.data(), length);
  std::string utf8(bytes.size() * 3, '\0');
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, nullptr);
  if (units == 0 || written == 0) ADD_FAILURE() << "no conversion: " << GetLastError();
  utf8.resize(static_cast<std::size_t>(written));
  return utf8;
}

/// Windows always has its converters.
bool glibcConverterMissingUnderEmulation() { return false; }
#else
/// `bytes` converted from code page 437 to UTF-8 by glibc's own converter.
std::string systemCp437ToUtf8(std::string bytes) {
  const iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv_open: " << std::strerror(errno);
    return {};
  }
  std::string utf8(bytes.size() * 3, '\0');
  char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char* out = utf8.data();
  std::size_t outLeft = utf8.size();
  if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
    ADD_FAILURE() << "iconv: " << std::strerror(errno);
  }
  iconv_close(converter);
  utf8.resize(utf8.size() - outLeft);
  return utf8;
}

/// Whether glibc's converter can be had: an emulated architecture's C library comes without its
/// converter modules (those of libc6:ARCH). The table is the same bytes on every architecture,
/// and the build machine's own run compares it.
bool glibcConverterMissingUnderEmulation() {
  const iconv_t probe = iconv_open("UTF-8", "CP437");
  if (probe != reinterpret_cast<iconv_t>(-1)) iconv_close(probe);
  return probe == reinterpret_cast<iconv_t>(-1) && molven::testing::underEmulation();
}
#endif

constexpr const char* kNoEmulatedConverter =
    "the emulated architecture's C library has no CP437 converter here";

TEST(Cp437, UpperHalfIsGlibcsCodePage437) {
  if (glibcConverterMissingUnderEmulation()) GTEST_SKIP() << kNoEmulatedConverter;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(cp437UpperToUtf8(static_cast<unsigned char>(byte)),
              systemCp437ToUtf8(std::string(1, static_cast<char>(byte))))
        << std::hex << byte;
  }
}

// Every byte that shows as a character, printable ASCII and the upper half, reaches a terminal
// as glibc's converter has it.
TEST(Cp437, TerminalShowsEveryCharacterAsGlibcDoes) {
  if (glibcConverterMissingUnderEmulation()) GTEST_SKIP() << kNoEmulatedConverter;
  std::string characters;
  for (unsigned byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte != 0x7F) {
      characters += static_cast<char>(byte);
    }
  }
  std::string shown;
  TerminalScreen screen(Colour::Off, shown);
  AvatarDecoder decoder(screen);
  decoder.decode(characters);
  decoder.finish();
  EXPECT_EQ(shown, systemCp437ToUtf8(characters));
}

}  // namespace
}  // namespace molven::view
