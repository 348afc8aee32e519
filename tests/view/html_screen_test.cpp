// The decoder drawing on a web page: the page around the bulletin, and the markup of its cells.

#include "view/html_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "view/avatar_decoder.h"

namespace molven::view {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

/// The page for `bulletin`, titled `title`.
std::string page(std::string_view bulletin, std::string_view title = "doors.avt") {
  std::string out;
  HtmlScreen screen(title, out);
  AvatarDecoder decoder(screen);
  decoder.decode(bulletin);
  decoder.finish();
  return out;
}

/// Starts each screen of a page.
constexpr std::string_view kScreenStart = "<pre class=\"screen\">\n";
/// Ends a page.
constexpr std::string_view kPageEnd = "</pre>\n</body>\n</html>\n";

/// What stands between the first screen's start and the page's end.
std::string screens(std::string_view bulletin) {
  const std::string whole = page(bulletin);
  const std::size_t from = whole.find(kScreenStart);
  if (from == std::string::npos || !whole.ends_with(kPageEnd)) {
    ADD_FAILURE() << "not a page: " << whole;
    return {};
  }
  const std::size_t start = from + kScreenStart.size();
  return whole.substr(start, whole.size() - kPageEnd.size() - start);
}

TEST(HtmlScreen, IsAStandalonePageWithItsStyleSheet) {
  const std::string whole = page("x", "doors<&>\"\xE9\x01.avt");
  EXPECT_THAT(whole, StartsWith("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_THAT(whole, HasSubstr("<title>doors&lt;&amp;&gt;\"??.avt</title>\n"));
  // Each of the 24 colour classes, and the blink that the reader may turn off.
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_THAT(whole, HasSubstr(".f" + std::to_string(colour) + " { color: #"));
    if (colour < 8) {
      EXPECT_THAT(whole, HasSubstr(".b" + std::to_string(colour) + " { background: #"));
    }
  }
  EXPECT_THAT(whole, HasSubstr(".f14 { color: #ff5; }"));
  EXPECT_THAT(whole, HasSubstr(".b1 { background: #00a; }"));
  EXPECT_THAT(whole,
              HasSubstr("@media (prefers-reduced-motion: reduce) { .k { animation: none; }"));
  EXPECT_THAT(whole, EndsWith("<span class=\"f7 b0\">x</span></pre>\n</body>\n</html>\n"));
}

TEST(HtmlScreen, WritesCellsAsEscapedTextInSpansOfTheirAttribute) {
  struct Case {
    const char* name;
    std::string bulletin;
    std::string markup;
  };
  const std::string row80(80, '=');
  const Case cases[] = {
      {"light grey on black until an attribute", "Hi", "<span class=\"f7 b0\">Hi</span>"},
      {"attribute after DLE, then another with its blink bit",
       "\x16\x01\x10\x8E" "AB\x16\x01\x9E" "C",
       "<span class=\"f14 b0\">AB</span><span class=\"f14 b1 k\">C</span>"},
      {"blink on lasts until the next attribute",
       "\x16\x01\x10\x8C\x16\x02 9 \x16\x01\x10\x8Fx",
       "<span class=\"f12 b0 k\"> 9 </span><span class=\"f15 b0\">x</span>"},
      {"attributes with nothing drawn in them leave no span",
       "\x16\x01\x10\x8E\x16\x02\x16\x01\x10\x8F" "z", "<span class=\"f15 b0\">z</span>"},
      {"markup characters are text", "<b>&amp;</b>\"'",
       "<span class=\"f7 b0\">&lt;b&gt;&amp;amp;&lt;/b&gt;\"'</span>"},
      {"code page 437", "\xC9\xCD\xBB\xE1\xFF", "<span class=\"f7 b0\">╔═╗ß\u00A0</span>"},
      {"each line in spans of its own", "\x16\x01\x10\x8E" "a\r\n\r\nb",
       "<span class=\"f14 b0\">a</span>\n\n<span class=\"f14 b0\">b</span>"},
      {"a tab pads to the next multiple of eight columns", "ab\tc\r\n\td",
       "<span class=\"f7 b0\">ab      c</span>\n<span class=\"f7 b0\">        d</span>"},
      {"the 81st character starts a new row", row80 + "y",
       "<span class=\"f7 b0\">" + row80 + "</span>\n<span class=\"f7 b0\">y</span>"},
      {"a line end after the 80th character ends that row", row80 + "\r\ny",
       "<span class=\"f7 b0\">" + row80 + "</span>\n<span class=\"f7 b0\">y</span>"},
      {"a tab never crosses the 80th column", std::string(78, '=') + "\ty",
       "<span class=\"f7 b0\">" + std::string(78, '=') +
           "  </span>\n<span class=\"f7 b0\">y</span>"},
      {"a clear starts a new screen at its top left", "ab\x0C" "c",
       "<span class=\"f7 b0\">ab</span></pre>\n" + std::string(kScreenStart) +
           "<span class=\"f7 b0\">c</span>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screens(c.bulletin), c.markup) << c.name;
  }
}

}  // namespace
}  // namespace molven::view
