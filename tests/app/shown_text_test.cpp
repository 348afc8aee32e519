// What --check shows of texts it did not make: printable, and nothing a terminal takes for a
// control sequence.

#include "app/shown_text.h"

#include <gtest/gtest.h>

namespace molven {
namespace {

TEST(ShownText, SystemNamesKeepPrintableUtf8AndEscapeTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/srv/bbs", "/srv/bbs"},
      {"/srv/Tr\xC3\xA4"
       "d",
       "/srv/Tr\xC3\xA4"
       "d"},                                 // UTF-8 text stays
      {"a\x1b]2;t\x07", "a\\x1B]2;t\\x07"},  // C0 controls
      {"a\x7f", "a\\x7F"},                   // DEL
      {"\xC2\x9B"
       "1m",
       "\\xC2\\x9B1m"},  // C1 CSI in UTF-8
      {"\x9B"
       "1m",
       "\\x9B1m"},                               // a lone C1 byte
      {"\xC0\xAF", "\\xC0\\xAF"},                // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},       // a surrogate
      {"\xE2\x82", "\\xE2\\x82"},                // cut short
      {"\xF0\x9F\x90\xB8", "\xF0\x9F\x90\xB8"},  // four bytes
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(shownSystemText(name), shown) << shown;
}

TEST(ShownText, BoardTextsShowTheirCodePage437Glyphs) {
  EXPECT_EQ(shownBoardText("Tr\x84"
                           "d\x89rs\x1b"),
            "Tr\u00E4d\u00EBrs\u2190");
}

TEST(ShownText, Utf8BeyondAsciiIsTextFromAUtf8Editor) {
  EXPECT_TRUE(
      isUtf8BeyondAscii("Mudflat Tr\xC3\xA4"
                        "d\xC3\xAB"
                        "rs"));
  EXPECT_FALSE(isUtf8BeyondAscii("Mudflat Traders"));
  EXPECT_FALSE(
      isUtf8BeyondAscii("Tr\x84"
                        "ders"));                      // code page 437 already
  EXPECT_FALSE(isUtf8BeyondAscii("Caf\xC3\xA9\xFF"));  // not UTF-8 all through
}

}  // namespace
}  // namespace molven
