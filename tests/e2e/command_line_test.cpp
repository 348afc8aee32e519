// The command line, on the real binary: what each option does, and that a command line molven
// cannot carry out touches nothing.

#include <gtest/gtest.h>

#include "e2e/board.h"
#include "e2e/board_builder.h"

namespace molven::e2e {
namespace {

// Runs the real molven binary on throwaway boards and judges a command line by exit status, both
// output streams and the files left behind. The tests walk tables of cases and build a fresh Board
// for each, so no case sees what another wrote. Where nothing may change, a snapshot taken before
// the run is compared with one taken after it. A refused command line gives status 2 and a message
// on standard error, which a misuse follows with this usage text.
const std::string kUsage =
    "Usage: molven [--check] [-C DIR] [--history FILE]\n       molven --explain N\n"
    "Try 'molven --help' for more information.\n";

// A board a run would change: one door with two uses.
void writeBoard(const Board& board, const std::string& where = "") {
  // The two uses stand on separate lines, which a run would add up to a single 2, so a run started
  // by mistake shows in the snapshot. A non-empty where ends in a slash, as in "locked/".
  BoardBuilder().door("Door One", "one.cnt", "1\r\n1\r\n").write(board, where);
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndRunNothing) {
  // Each text is only the start of the expected output. --he is accepted as a short form of
  // --help, and --help wins although the directory nowhere does not exist.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "Usage: molven [--check] [-C DIR] [--history FILE]\n"},
      {{"-h"}, "Usage: molven [--check] [-C DIR] [--history FILE]\n"},
      {{"--he"}, "Usage: molven [--check] [-C DIR] [--history FILE]\n"},
      {{"-C", "nowhere", "--help"}, "Usage: molven [--check] [-C DIR] [--history FILE]\n"},
      {{"--version"}, "molven " MOLVEN_VERSION "\n"},
  };
  for (const auto& [args, start] : cases) {
    Board board;
    writeBoard(board);
    const auto before = board.snapshot();
    const RunResult result = board.run({.args = args});
    EXPECT_EQ(result.status, 0) << args[0];
    // substr stops at the end of a shorter output, so too little text fails the comparison and
    // does not throw.
    EXPECT_EQ(result.out.substr(0, start.size()), start) << args[0] << ": " << result.out;
    EXPECT_EQ(result.err, "") << args[0];
    EXPECT_EQ(board.snapshot(), before) << args[0];
  }
  Board board;
  // The loop compares only the start; this checks that nothing follows the version line.
  EXPECT_EQ(board.run({.args = {"--version"}}).out, "molven " MOLVEN_VERSION "\n");
}

TEST(CommandLine, AMisuseNamesTheProblemOnStandardErrorAndTouchesNothing) {
  // After -- even -h is a plain argument, and -hx fails on x although h stands first. 0, 256 and
  // 6x are refused as numbers, while 3 is a valid number without an entry. The last case expects
  // control and non-ASCII bytes as hex, ESC as \x1B, so that the message cannot send the terminal
  // a control sequence.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"/srv/bbs2"}, "unexpected argument '/srv/bbs2'"},
      {{"--", "-h"}, "unexpected argument '-h'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-hx"}, "invalid option -- 'x'"},
      {{"--bogus=1"}, "unrecognized option '--bogus'"},
      {{"-C"}, "option requires an argument -- 'C'"},
      {{"--directory"}, "option '--directory' requires an argument"},
      {{"--help=me"}, "option '--help' doesn't allow an argument"},
      {{"--explain"}, "option '--explain' requires an argument"},
      {{"--explain", "0"}, "invalid failure number '0'"},
      {{"--explain=256"}, "invalid failure number '256'"},
      {{"--explain", "6x"}, "invalid failure number '6x'"},
      {{"--explain", "3"}, "molven has no failure 3"},
      {{"\x1b]2;title\a\xc2\x9b"}, "unexpected argument '\\x1B]2;title\\x07\\xC2\\x9B'"},
  };
  for (const auto& [args, problem] : cases) {
    Board board;
    writeBoard(board);
    const auto before = board.snapshot();
    const RunResult result = board.run({.args = args});
    EXPECT_EQ(result.status, 2) << problem;
    EXPECT_EQ(result.out, "") << problem;
    EXPECT_EQ(result.err, "molven: " + problem + "\n" + kUsage);
    EXPECT_EQ(board.snapshot(), before) << problem;
  }
}

// -C runs the board in DIR exactly as a run started there: the same console, the same files.
TEST(CommandLine, DirectoryRunsTheBoardThereAsARunStartedThere) {
  Board here;
  writeBoard(here, "board/");
  std::string date;
  const RunResult started = here.runDated(date, {.directory = "board"});
  ASSERT_EQ(started.status, 0) << started.out;

  // The last form enters board, steps back out and enters it again, so it ends where the others
  // do.
  const std::vector<std::vector<std::string>> forms = {{"-C", "board"},
                                                       {"--directory=board"},
                                                       {"-Cboard"},
                                                       {"--dir", "board"},
                                                       {"-C", "board/..", "-C", "board"}};
  for (const auto& args : forms) {
    Board board;
    writeBoard(board, "board/");
    std::string dateUsed;
    const RunResult result = board.runDated(dateUsed, {.args = args});
    EXPECT_EQ(result.status, 0) << args[0] << ": " << result.out << result.err;
    EXPECT_EQ(result.out, started.out) << args[0];
    EXPECT_EQ(result.err, "") << args[0];
    EXPECT_EQ(board.snapshot(), here.snapshot()) << args[0];
  }
}

TEST(CommandLine, ADirectoryThatCannotBeEnteredTouchesNothing) {
  struct Case {
    std::string directory;
    std::string reason;
    bool asUser;
    // Copies directory unless a case gives its own text. Members are initialised in order of
    // declaration, so directory must stay above it.
    std::string shown = directory;  ///< the directory as the message shows it
  };
  // A missing last component and a missing parent give different reasons, as missing and
  // missing/board show. Root passes permission checks, so the locked case sets asUser.
  const std::vector<Case> cases = {
      {"missing", "no such directory", false},
      {"", "no such directory", false},
      {"one.cnt", "not a directory, or a directory on its path is missing", false},
      {"missing/board", "not a directory, or a directory on its path is missing", false},
      {"locked", "permission denied", true},
      {"\x1b]2;owned\a\x9b", "no such directory", false, "\\x1B]2;owned\\x07\\x9B"},
  };
  for (const Case& c : cases) {
    Board board;
    writeBoard(board);
    writeBoard(board, "locked/");
    board.handOver();
    const auto before = board.snapshot();
    board.setMode("locked", 0);
    const RunResult result = board.run({.asUser = c.asUser, .args = {"-C", c.directory}});
    // Restored before the second snapshot, which has to read locked again, and before the early
    // return.
    board.setMode("locked", 0755);
    // A skip raised inside a helper ends only that helper, so the test has to return by itself.
    if (::testing::Test::IsSkipped()) return;
    EXPECT_EQ(result.status, 2) << c.directory;
    EXPECT_EQ(result.out, "") << c.directory;
    // Unlike a misuse, this failure is reported without the usage text.
    EXPECT_EQ(result.err, "molven: cannot enter directory '" + c.shown + "': " + c.reason + "\n");
    EXPECT_EQ(board.snapshot(), before) << c.directory;
  }
}

// --explain N answers from the table --check explains with: the failure's text, what it means and
// its usual causes with their fixes, and reads no board.
TEST(CommandLine, ExplainTellsWhatAFailureMeansAndHowToMendIt) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"62", {"Failure 62, \"Input past end of file\": ", "sed -i 's/\\r*$/\\r/' molven.cfg"}},
      {"75", {"Failure 75, \"Path/File access error\": ", "chmod go-w", "chown"}},
      {"9", {"Failure 9, \"Subscript out of range\": ", "byte-order mark", "double quotes"}},
      {"5", {"Failure 5, \"Illegal function call\": ", "27 bytes"}},
      {"53", {"Failure 53, \"File not found\": ", "touch", "correct the line"}},
      {"76", {"Failure 76, \"Path not found\": ", "mkdir -p", "correct the line"}},
      {"1", {"Failure 1, \"Out of memory\": ", "no module or address", "MemoryMax="}},
      {"72", {"Failure 72, \"Disk-media error\": ", "a run on Linux never raises it"}},
  };
  for (const auto& [number, parts] : cases) {
    Board board;  // empty: nothing to read
    const RunResult result = board.run({.args = {"--explain", number}});
    EXPECT_EQ(result.status, 0) << number;
    EXPECT_EQ(result.err, "") << number;
    // Position 0 means that the output opens with the first part; the others may stand anywhere in
    // it.
    EXPECT_EQ(result.out.find(parts[0]), 0u) << result.out;
    for (const std::string& part : parts) {
      EXPECT_NE(result.out.find(part), std::string::npos) << number << ": " << part;
    }
    EXPECT_TRUE(board.files().empty());
  }
}

}  // namespace
}  // namespace molven::e2e
