#include "view/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molven::view {
namespace {

// Every kind of unit sequence comes back from UTF-8 as it was: ASCII, two, three and four bytes,
// and the lone surrogates a Windows name may hold.
TEST(WideText, EveryUnitSequenceComesBackUnchanged) {
  struct Case {
    std::u16string units;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"C:\\BBS\\a.cnt", "C:\\BBS\\a.cnt"},
      {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
      {u"\u2302\uFFFF", "\xE2\x8C\x82\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{0xD800}, "\xED\xA0\x80"},
      {std::u16string{u'a', 0xDC00, 0xD83D}, "a\xED\xB0\x80\xED\xA0\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8Of(c.units), c.utf8) << c.utf8;
    EXPECT_EQ(utf16Of(c.utf8), c.units) << c.utf8;
  }
}

// A byte that starts no whole sequence stands for itself alone: the bytes after it are read anew.
TEST(WideText, BytesThatAreNoUtf8BecomeReplacements) {
  EXPECT_EQ(utf16Of("a\xFF"
                    "b"),
            u"a\uFFFD"
            "b");
  EXPECT_EQ(utf16Of("\xC3"), u"\uFFFD");  // cut short at the end
  EXPECT_EQ(utf16Of("\xC3"
                    "a\xC3\xA9"),
            u"\uFFFD"
            "a\u00E9");                                       // a lead byte alone
  EXPECT_EQ(utf16Of("\xE0\x80\xAF"), u"\uFFFD\uFFFD\uFFFD");  // longer than it needs to be
  EXPECT_EQ(utf16Of("\xF4\x90\x80\x80"), std::u16string(4, u'\uFFFD'));  // past U+10FFFF
}

TEST(WideText, AFullPathIsOpenedInItsExtendedForm) {
  EXPECT_EQ(extendedPath(u"C:\\BBS\\nul.cnt"), u"\\\\?\\C:\\BBS\\nul.cnt");
  EXPECT_EQ(extendedPath(u"\\\\server\\bbs\\a.avt"), u"\\\\?\\UNC\\server\\bbs\\a.avt");
  EXPECT_EQ(extendedPath(u"\\\\?\\C:\\x"), u"\\\\?\\C:\\x");
  EXPECT_EQ(extendedPath(u"\\\\.\\NUL"), u"\\\\.\\NUL");
}

}  // namespace
}  // namespace molven::view
