// The decoder drawing on a web page: the page around the bulletin, and the markup of its cells.

#include "view/html_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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
       "\x16\x01\x10\x8E"
       "AB\x16\x01\x9E"
       "C",
       "<span class=\"f14 b0\">AB</span><span class=\"f14 b1 k\">C</span>"},
      {"blink on lasts until the next attribute", "\x16\x01\x10\x8C\x16\x02 9 \x16\x01\x10\x8Fx",
       "<span class=\"f12 b0 k\"> 9 </span><span class=\"f15 b0\">x</span>"},
      {"attributes with nothing drawn in them leave no span",
       "\x16\x01\x10\x8E\x16\x02\x16\x01\x10\x8F"
       "z",
       "<span class=\"f15 b0\">z</span>"},
      {"markup characters are text", "<b>&amp;</b>\"'",
       "<span class=\"f7 b0\">&lt;b&gt;&amp;amp;&lt;/b&gt;\"'</span>"},
      {"code page 437", "\xC9\xCD\xBB\xE1\xFF", "<span class=\"f7 b0\">╔═╗ß\u00A0</span>"},
      {"each line in spans of its own",
       "\x16\x01\x10\x8E"
       "a\r\n\r\nb",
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
      {"a clear starts a new screen at its top left",
       "ab\x0C"
       "c",
       "<span class=\"f7 b0\">ab</span></pre>\n" + std::string(kScreenStart) +
           "<span class=\"f7 b0\">c</span>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screens(c.bulletin), c.markup) << c.name;
  }
}

/// Whether `text` is well-formed UTF-8.
bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > text.size()) {
      return false;
    }
    for (std::size_t next = at + 1; next < at + length; ++next) {
      if ((static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) {
        return false;
      }
    }
    at += length;
  }
  return true;
}

/// `body` without the tags a screen writes: its spans, in any of the 256 attributes' classes, and
/// the boundary between two screens. Any other '<' stays.
std::string withoutOwnMarkup(std::string_view body) {
  std::vector<std::string> tags = {"</span>", "</pre>\n" + std::string(kScreenStart)};
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      const std::string classes =
          "f" + std::to_string(foreground) + " b" + std::to_string(background);
      tags.push_back("<span class=\"" + classes + "\">");
      tags.push_back("<span class=\"" + classes + " k\">");
    }
  }
  std::string text;
  for (std::size_t at = 0; at < body.size();) {
    const std::string_view rest = body.substr(at);
    const auto tag = std::find_if(tags.begin(), tags.end(),
                                  [&](const std::string& own) { return rest.starts_with(own); });
    if (tag != tags.end()) {
      at += tag->size();
    } else {
      text += body[at++];
    }
  }
  return text;
}

// Whatever bytes a bulletin holds, and the names in it come from a board's configuration, the
// page's body is the screen's own tags and spans around text in well-formed UTF-8 in which every
// markup character is escaped.
TEST(HtmlScreen, NoBytesOfABulletinBecomeMarkup) {
  // Bytes that start codes, end lines or mean something in HTML, so that they come often.
  constexpr std::array<char, 13> kTelling = {'\x16', '\x01', '\x02', '\x10', '\x19', '\x0C', '\r',
                                             '\n',   '\t',   '<',    '>',    '&',    '"'};
  std::mt19937 random(437);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<std::size_t> telling(0, kTelling.size() - 1);
  std::uniform_int_distribution<int> length(0, 300);
  for (int round = 0; round < 300; ++round) {
    std::string bulletin;
    for (int left = length(random); left > 0; --left) {
      const bool often = anyByte(random) < 96;
      bulletin += often ? kTelling[telling(random)] : static_cast<char>(anyByte(random));
    }
    const std::string text = withoutOwnMarkup(screens(bulletin));
    SCOPED_TRACE(::testing::PrintToString(bulletin));
    EXPECT_EQ(text.find_first_of("<>"), std::string::npos) << text;
    for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
      const std::string_view entity = std::string_view(text).substr(at);
      EXPECT_TRUE(entity.starts_with("&amp;") || entity.starts_with("&lt;") ||
                  entity.starts_with("&gt;"))
          << text;
    }
    EXPECT_TRUE(isUtf8(text)) << text;
    if (HasFailure()) {
      return;  // one bulletin that shows the fault is enough
    }
  }
}

}  // namespace
}  // namespace molven::view
