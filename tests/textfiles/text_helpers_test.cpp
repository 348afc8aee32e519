/*
 * Checks the text-building helpers at the edges of their ranges: the largest results that succeed,
 * then the first arguments beyond them, which fail with 5.
 */
#include "textfiles/text_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/failure_of.h"

namespace molven {
namespace {

using testing::failureOf;

TEST(TextHelpers, BuildTextsWithinTheirLimits) {
  EXPECT_EQ(spaceRun(0), "");
  EXPECT_EQ(spaceRun(3), "   ");
  EXPECT_EQ(textLength(spaceRun(32767)), 32767);
  // Explicit lengths keep the NUL in both texts.
  EXPECT_EQ(joinTexts("ab", Text("\0\xFF", 2)), Text("ab\0\xFF", 4));
  // 16384 + 16383 gives 32767, the longest text allowed; one byte more fails below.
  const Text joined = joinTexts(Text(16384, 'x'), Text(16383, 'y'));
  EXPECT_EQ(joined, Text(16384, 'x') + Text(16383, 'y'));
  EXPECT_EQ(charText(255), "\xFF");
  EXPECT_EQ(charText(0), Text(1, '\0'));
  EXPECT_EQ(charText(65), "A");
}

TEST(TextHelpers, LimitsFailWithIllegalFunctionCall) {
  // Joining 32768 bytes to an empty text fails too, so the limit holds for the total.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"spaceRun(-1)", [] { spaceRun(-1); }},
      {"join 16384 + 16384", [] { joinTexts(Text(16384, 'x'), Text(16384, 'y')); }},
      {"join 32768 + 0", [] { joinTexts(Text(32768, 'x'), ""); }},
      {"charText(256)", [] { charText(256); }},
      {"charText(-1)", [] { charText(-1); }},
  };
  for (const auto& [name, operation] : cases) EXPECT_EQ(failureOf(operation), 5) << name;
}

}  // namespace
}  // namespace molven
