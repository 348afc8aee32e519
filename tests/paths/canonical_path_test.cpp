/*
 * Runs tables of paths through canonicalPath under the Posix and the Windows rules, and checks
 * either the absolute path that comes back or the number of the failure thrown. Each test hands
 * its rows to expectOutcomes, which gets the result as text from outcome and compares it with the
 * row's expectation put in the same form. The rules and the current directory are arguments, so
 * both rule sets run in one program. In these tables 68 answers a drive or starting directory that
 * cannot be used, 64 a path refused for its form or length.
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
  // Rows that succeed leave this out; when it is not 0, `canonical` is ignored.
  int failure = 0;
};

// The canonical form under `rules`, or "failure N".
Text outcome(PathRules rules, const Text& path, const Text& currentDirectory) {
  try {
    return canonicalPath(rules, path, currentDirectory);
  } catch (const RunFailure& failure) {
    // No canonical path starts this way, as each begins with a slash, a backslash or a drive, so a
    // failure cannot pass for a result.
    return "failure " + std::to_string(failure.number());
  }
}

void expectOutcomes(const std::vector<Case>& cases, PathRules rules = PathRules::Posix) {
  for (const Case& c : cases) {
    const Text expected = c.failure ? "failure " + std::to_string(c.failure) : c.canonical;
    EXPECT_EQ(outcome(rules, c.path, c.currentDirectory), expected)
        << "path '" << c.path << "' in '" << c.currentDirectory << "'";
  }
}

// A backslash separates components here just as a slash does. In "a/../../x" from "/board", the
// first ".." removes "a", the second removes "board", and "/x" is left.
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

// From "/board", the first ".." of "../../x" reaches the root and the second has nothing left to
// remove, which fails instead of staying at the root.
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
  // The colon lands in "ab:d", after two letters, so it is a forbidden byte and not a drive.
  for (const char c : Text("\"+,:;<=>[]|*?\x01\x1F\t", 16)) {
    cases.push_back({Text("ab") + c + "d", "/board", "", 64});
  }
  // The explicit length keeps the zero byte and what follows it; a plain literal would end at "a".
  cases.push_back({Text("a\0b", 3), "/board", "", 64});
  cases.push_back({":a", "/board", "", 64});
  cases.push_back({"1:a", "/board", "", 64});
  cases.push_back({"ab:c", "/board", "", 64});
  expectOutcomes(cases);
}

// A component may hold one dot with something before it, so "a.b.c" and ".hidden" fail.
// ".hidden/.." would come to "/board", yet it fails too: a component is checked even if a later
// ".." removes it.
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
  // With the leading slash this path is exactly kMaxCanonicalLength long.
  const Text longest(kMaxCanonicalLength - 1, 'a');
  // 4001 characters with its slash; another slash and 93 more make 4095, which fits, while 94 make
  // 4096, which fails. The last row is too long only until ".." shortens it to "/b".
  const Text deep = "/" + Text(4000, 'c');
  expectOutcomes({
      {"/" + longest, "/board", "/" + longest},
      {"/" + longest + "a", "/board", "", 64},
      {Text(93, 'p'), deep, deep + "/" + Text(93, 'p')},
      {Text(94, 'p'), deep, "", 64},
      {"/" + longest + "a/../b", "/board", "/b"},
  });
}

// The root is "C:\" or the server with its share, and ".." cannot climb above either. A drive
// letter comes out in upper case while other names keep theirs. "C:" without a backslash means the
// current directory on that drive, so it gives "C:\BBS", not the root.
TEST(CanonicalPathOnWindows, ADriveOrAUncRootIsTheBoardsOwnPath) {
  expectOutcomes(
      {
          {"C:\\BBS\\DOORS\\LANTERN.CNT", "C:\\BBS", "C:\\BBS\\DOORS\\LANTERN.CNT"},
          {"d:/bbs/doors/a.cnt", "C:\\BBS", "D:\\bbs\\doors\\a.cnt"},
          {"\\\\server\\bbs\\doors\\a.cnt", "C:\\BBS", "\\\\server\\bbs\\doors\\a.cnt"},
          {"//server/bbs/a.cnt", "C:\\", "\\\\server\\bbs\\a.cnt"},
          {"\\\\server\\bbs", "C:\\", "\\\\server\\bbs\\"},
          {"C:\\", "D:\\x", "C:\\"},
          {"C:", "C:\\BBS\\", "C:\\BBS"},
          {"c:\\a\\..\\b", "C:\\BBS", "C:\\b"},
          {"\\\\server\\bbs\\a\\..\\b", "C:\\BBS", "\\\\server\\bbs\\b"},
          {"C:*?", "C:\\", "", 64},  // the bytes are checked after the drive
          {"C:\\..", "C:\\BBS", "", 64},
          {"\\\\server\\bbs\\..", "C:\\BBS", "", 64},  // ".." stops at the share
          {"\\\\server", "C:\\BBS", "", 64},
          {"\\\\server\\", "C:\\BBS", "", 64},
          {"\\\\\\bbs\\a", "C:\\BBS", "", 64},
          {"\\\\.\\pipe\\a", "C:\\BBS", "", 64},  // no device namespace
          {"\\\\..\\bbs\\a", "C:\\BBS", "", 64},
          {"\\\\server\\..\\a", "C:\\BBS", "", 64},
          {"C:a:b", "C:\\BBS", "", 64},
          {"1:a", "C:\\BBS", "", 64},
      },
      PathRules::Windows);
}

// A single leading separator keeps just the root of the current directory, so "\x" from
// "C:\BBS\SUB" is "C:\x".
TEST(CanonicalPathOnWindows, ARelativePathStartsFromTheCurrentDirectoryOrItsRoot) {
  expectOutcomes(
      {
          {"doors\\a.cnt", "C:\\BBS", "C:\\BBS\\doors\\a.cnt"},
          {"doors/a.cnt", "c:/BBS/", "C:\\BBS\\doors\\a.cnt"},
          {"..\\x", "C:\\BBS\\SUB", "C:\\BBS\\x"},
          {"\\x", "C:\\BBS\\SUB", "C:\\x"},
          {"/x", "\\\\server\\bbs\\sub", "\\\\server\\bbs\\x"},
          {"a", "\\\\server\\bbs", "\\\\server\\bbs\\a"},
          {"..", "C:\\", "", 64},
          {"c:doors\\a.cnt", "C:\\BBS", "C:\\BBS\\doors\\a.cnt"},
          {"D:doors\\a.cnt", "C:\\BBS", "", 68},  // that drive's directory is not known
          {"C:a", "\\\\server\\bbs", "", 68},
          {"a", "/board", "", 68},  // a current directory on no drive
      },
      PathRules::Windows);
}

// The system drops a name's trailing dots and spaces; the canonical name is the name it opens.
TEST(CanonicalPathOnWindows, TrailingDotsAndSpacesAreDropped) {
  // Dots and spaces are dropped in any mix from the end of each component, so "b . " becomes "b".
  // A component of nothing but a space would end up empty, and fails.
  expectOutcomes(
      {
          {"trail.", "C:\\BBS", "C:\\BBS\\trail"},
          {"a.cnt  \\b . ", "C:\\BBS", "C:\\BBS\\a.cnt\\b"},
          {"\xE9t\xE9.\xFF", "C:\\BBS", "C:\\BBS\\\xE9t\xE9.\xFF"},
          {" ", "C:\\BBS", "", 64},
          {"a\\ .\\b", "C:\\BBS", "", 64},
          {".hidden", "C:\\BBS", "", 64},
          {"a.b.c", "C:\\BBS", "", 64},
      },
      PathRules::Windows);
}

TEST(CanonicalPathOnWindows, TheLimitAppliesToTheResult) {
  // "C:\" takes the other three characters, so the first row is exactly at the limit and the
  // second one past it.
  const Text longest(kMaxCanonicalLength - 3, 'a');
  expectOutcomes(
      {
          {"C:\\" + longest, "C:\\BBS", "C:\\" + longest},
          {"C:\\" + longest + "a", "C:\\BBS", "", 64},
      },
      PathRules::Windows);
}

}  // namespace
}  // namespace molven
