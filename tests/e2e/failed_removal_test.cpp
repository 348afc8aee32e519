// Replacement files on a file system that refuses to remove them (EIO, as a network share that
// lost its server answers): every failed removal is reported on standard error, naming the file
// and why, and leftovers never build up, however many runs fail there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <regex>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"
#include "e2e/real_users.h"

namespace molven::e2e {
namespace {

/// One door; both bulletins there already, so each run makes a replacement of each.
void writeBoard(const Board& board) {
  BoardBuilder().door("Door One", "c1.cnt", crlf({"1", "1"})).oldBulletins().write(board);
}

/// The files on the board whose names are those of a bulletin's replacement.
std::vector<std::string> replacements(const Board& board) {
  std::vector<std::string> found;
  for (const std::string& file : board.files()) {
    if (file.find(".molven-") != std::string::npos && file.find("-lock") == std::string::npos) {
      found.push_back(file);
    }
  }
  return found;
}

TEST(FailedRemoval, IsReportedAndLeftoversNeverBuildUp) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  Board board;
  writeBoard(board);
  // The file system lists no attributes (so no replacement can keep them) and removes no file.
  const RunOptions failing{.wrapper = {"strace", "-f", "-o", "/dev/null",
                                       "--inject=flistxattr:error=EIO",
                                       "--inject=unlinkat:error=EIO"}};
  const std::regex reported("molven: cannot remove '" + board.path() +
                            "/\\.doors\\.(txt|avt)\\.molven-[A-Za-z0-9]{6}': Input/output error\n");
  std::size_t most = 0;
  for (int run = 0; run < 4; ++run) {
    const RunResult result = board.run(failing);
    EXPECT_EQ(result.status, 0) << result.out;  // each bulletin is written in place
    if (run == 0) {
      EXPECT_TRUE(std::regex_search(result.err, reported)) << result.err;
    }
    EXPECT_EQ(result.out.find("cannot remove"), std::string::npos) << result.out;
    most = std::max(most, replacements(board).size());
  }
  EXPECT_LE(most, 2u) << "one leftover of each bulletin at most";
  EXPECT_EQ(board.read("c1.cnt"), "2\r\n");
  EXPECT_NE(board.read("doors.txt"), "old plain");
  const RunResult healed = board.run();
  EXPECT_EQ(healed.status, 0) << healed.out << healed.err;
  EXPECT_EQ(healed.err, "");
  EXPECT_EQ(replacements(board), std::vector<std::string>{});
}

TEST(FailedRemoval, AFileMolvenCannotTellItMadeIsLeftAlone) {
  Board board;
  writeBoard(board);
  board.write("kept.txt", "a user's file");
  ASSERT_EQ(::link(board.path("kept.txt").c_str(), board.path(".doors.txt.molven-Linked").c_str()),
            0);
  const RunResult result = board.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(replacements(board), std::vector<std::string>{".doors.txt.molven-Linked"});
  EXPECT_EQ(board.read("kept.txt"), "a user's file");
}

TEST(FailedRemoval, ADoorUsersFileOfAReplacementsNameIsLeftAlone) {
  if (!canMakeUsers()) GTEST_SKIP() << "needs root to make the board's users";
  const BoardUsers& users = boardUsers();
  Board board;
  writeBoard(board);
  // The board's owner's, in a directory its doors' group may add files to (sticky).
  for (const std::string& entry : {std::string(), std::string("molven.cfg"), std::string("c1.cnt"),
                                   std::string("doors.txt"), std::string("doors.avt")}) {
    ASSERT_EQ(::chown(board.path(entry).c_str(), users.owner.uid, users.doorsGroup), 0);
  }
  ASSERT_EQ(::chmod(board.path().c_str(), 01775), 0);
  const std::string planted = board.path(".doors.txt.molven-Placed");
  ASSERT_EQ(
      std::system(("runuser -u molven-door1 -- sh -c \"printf mine > '" + planted + "'\"").c_str()),
      0);
  const RunResult result = board.run({.user = users.owner});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(board.read(".doors.txt.molven-Placed"), "mine");
  EXPECT_NE(board.read("doors.txt"), "old plain");
}

TEST(FailedRemoval, CheckNamesTheLeftoversARunWouldRemoveAndRemovesNone) {
  Board board;
  writeBoard(board);
  board.write(".doors.txt.molven-Left01", "an earlier run's");
  board.write("kept.txt", "a user's file");
  ASSERT_EQ(::link(board.path("kept.txt").c_str(), board.path(".doors.avt.molven-Linked").c_str()),
            0);
  const RunResult check = board.run({.args = {"--check"}});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("\nNote: a replacement file of the plain bulletin that an earlier run "
                           "left lies beside it: " +
                           board.path(".doors.txt.molven-Left01") +
                           ". A run removes it first; where the file system refuses again, it "
                           "says so on standard error and writes the bulletin in place, and one "
                           "not made yet ends the run there with 75.\n"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.find("AVATAR bulletin that"), std::string::npos) << check.out;
  EXPECT_EQ(board.read(".doors.txt.molven-Left01"), "an earlier run's");
}

}  // namespace
}  // namespace molven::e2e
