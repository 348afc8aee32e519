/*
 * Runs tables of paths through canonicalPath, each with the current directory it starts from. The
 * tables cover how components resolve, which bytes and dots are refused, drive letters and the
 * length limit. A result and a failure are both turned into text, so one comparison serves for
 * either.
 */
#include "paths/canonical_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/failure.h"

namespace molven {
namespace {

struct Case {
  Text path;
  Text currentDirectory;
  Text canonical;  // empty when the path fails
  // Zero means the path must succeed; with another number expectOutcomes ignores canonical.
  int failure = 0;
};

// The canonical form, or "failure N".
Text outcome(const Text& path, const Text& currentDirectory) {
  try {
    return canonicalPath(path, currentDirectory);
  } catch (const RunFailure& failure) {
    return "failure " + std::to_string(failure.number());
  }
}

void expectOutcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Text expected = c.failure ? "failure " + std::to_string(c.failure) : c.canonical;
    EXPECT_EQ(outcome(c.path, c.currentDirectory), expected)
        << "path '" << c.path << "' in '" << c.currentDirectory << "'";
  }
}

TEST(CanonicalPath, ResolvesComponentsAgainstTheCurrentDirectory) {
  expectOutcomes({
      {"molven.cfg", "/board", "/board/molven.cfg"},
      {"sub/c.dat", "/board/", "/board/sub/c.dat"},
      {"a", "/", "/a"},
      {"/etc/x", "/board", "/etc/x"},
      {"\\doors\\a.cnt", "/board", "/doors/a.cnt"},
      {"sub\\deep/c.dat", "/board", "/board/sub/deep/c.dat"},
      {"./a/./b", "/board", "/board/a/b"},
      {".", "/board", "/board"},
      {"..", "/board", "/"},
      {"../x", "/board/sub", "/board/x"},
      {"a/../../x", "/board", "/x"},
      {"a//b/", "/board", "/board/a/b"},
      {"/", "/board", "/"},
      {"Mixed.Case", "/Board", "/Board/Mixed.Case"},
      {"a long name.text", "/board", "/board/a long name.text"},
      {"trail.", "/board", "/board/trail."},
      {"\xE9t\xE9.\xFF", "/board", "/board/\xE9t\xE9.\xFF"},
      {"a", "/home/u/.cache", "/home/u/.cache/a"},  // the current directory is not checked
  });
}

// From /board the first .. of ../../x reaches the root and the second has nowhere to go; /..
// starts at the root whatever the current directory is.
TEST(CanonicalPath, DotDotAboveTheRootFails) {
  expectOutcomes({
      {"..", "/", "", 64},
      {"/..", "/board", "", 64},
      {"../../x", "/board", "", 64},
      {"\\a\\..\\..", "/board", "", 64},
  });
}

TEST(CanonicalPath, ForbiddenBytesFail) {
  std::vector<Case> cases;
  for (const char c : Text("\"+,:;<=>[]|*?\x01\x1F\t", 16)) {
    // The byte comes third, so a colon here is not taken for a drive letter's and gives 64, not
    // 68.
    cases.push_back({Text("ab") + c + "d", "/board", "", 64});
  }
  // The explicit length keeps the zero byte, at which a plain literal would end.
  cases.push_back({Text("a\0b", 3), "/board", "", 64});
  cases.push_back({":a", "/board", "", 64});
  cases.push_back({"1:a", "/board", "", 64});
  cases.push_back({"ab:c", "/board", "", 64});
  expectOutcomes(cases);
}

// A component is judged as written, even if a later .. takes it away: .hidden/.. fails although it
// would come to just /board.
TEST(CanonicalPath, DotRulesFailEvenInComponentsLaterRemoved) {
  expectOutcomes({
      {"a.b.c", "/board", "", 64},
      {"...", "/board", "", 64},
      {".hidden", "/board", "", 64},
      {"..a", "/board", "", 64},
      {"sub/.hidden/x", "/board", "", 64},
      {".hidden/..", "/board", "", 64},
      {"a.b.c/..", "/board", "", 64},
  });
}

TEST(CanonicalPath, ADriveLetterNamesADriveThisHostDoesNotHave) {
  expectOutcomes({
      {"C:x", "/board", "", 68},
      {"c:\\a\\b", "/board", "", 68},
      {"Z:", "/board", "", 68},
      {"C:*?", "/board", "", 68},  // before the byte rules
  });
}

TEST(CanonicalPath, TheLimitAppliesToTheResult) {
  // With a slash in front this is exactly kMaxCanonicalLength long, so one more letter fails.
  const Text longest(kMaxCanonicalLength - 1, 'a');
  // This is 4001 characters long: a slash and 93 more make 4095, which fits, and a slash and 94
  // make 4096, which does not.
  const Text deep = "/" + Text(4000, 'c');
  expectOutcomes({
      {"/" + longest, "/board", "/" + longest},
      {"/" + longest + "a", "/board", "", 64},
      {Text(93, 'p'), deep, deep + "/" + Text(93, 'p')},
      {Text(94, 'p'), deep, "", 64},
      {"/" + longest + "a/../b", "/board", "/b"},
  });
}

}  // namespace
}  // namespace molven
