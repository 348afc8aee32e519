/*
 * Checks that a drive name gains a prefix, while a UNC name trades its two leading backslashes for
 * one.
 */
#include "paths/extended_name.h"

#include <gtest/gtest.h>

#include <string>

namespace molven {
namespace {

TEST(ExtendedName, ADriveOrAUncNameTakesItsExtendedForm) {
  EXPECT_EQ(extendedName("C:\\BBS\\DOORS\\LANTERN.CNT"), u"\\\\?\\C:\\BBS\\DOORS\\LANTERN.CNT");
  EXPECT_EQ(extendedName("C:\\"), u"\\\\?\\C:\\");
  EXPECT_EQ(extendedName("\\\\server\\bbs\\a.cnt"), u"\\\\?\\UNC\\server\\bbs\\a.cnt");
  // Bytes count as code page 437: 0x82 becomes U+00E9, 0xE9 becomes U+0398.
  EXPECT_EQ(extendedName("C:\\\x82t\xE9\\\xFF\xB0"), u"\\\\?\\C:\\\u00E9t\u0398\\\u00A0\u2591");
}

}  // namespace
}  // namespace molven
