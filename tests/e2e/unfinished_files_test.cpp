// The replacement files a run leaves unfinished: a later run removes a killed run's leftovers
// but never the one a live run still holds, and a run ended by SIGTERM removes its own, in the
// directory it made them in, whatever the current directory. A signal ignored when molven
// started (nohup) stays ignored: such a run goes on to its normal end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

/// One door; both bulletins in pub/, away from the board's own directory.
void writeBoard(const Board& board) {
  board.write("molven.cfg",
              crlf({"Main Board", "pub/doors.avt", "pub/doors.txt", "1", "Door One,c1.cnt"}));
  board.write("c1.cnt", crlf({"1", "1"}));
  board.write("pub/doors.txt", "old plain");
  board.write("pub/doors.avt", "old avatar");
}

/// The files on the board that are replacements of a bulletin.
std::vector<std::string> replacements(const Board& board) {
  std::vector<std::string> found;
  for (const std::string& file : board.files()) {
    if (file.find(".molven-") != std::string::npos) found.push_back(file);
  }
  return found;
}

TEST(Leftovers, AKilledRunsAreRemovedAndALiveRunsAreKept) {
  Board board;
  writeBoard(board);
  board.write("pub/.doors.txt.molven-Killed", "a killed run's");
  board.write("pub/.doors.txt.molven-Living", "a live run's");
  // The live run's lock on its replacement, held as long as this test holds the descriptor.
  const int live = ::open(board.path("pub/.doors.txt.molven-Living").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  const RunResult result = board.run();
  ::close(live);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(replacements(board), std::vector<std::string>{"pub/.doors.txt.molven-Living"});
}

/// The numbers of the fsync calls a run of `board` makes on a replacement of the plain bulletin:
/// each comes while that replacement is there, before its rename.
std::vector<int> replacementSyncs(const Board& board) {
  Board logs;
  const RunResult recorded = board.run({.wrapper = recordingCalls(logs.path("calls.log"))});
  EXPECT_EQ(recorded.status, 0) << recorded.out;
  return CallLog(logs.path("calls.log"), board.path()).numbers("fsync", "/pub/.doors.txt.molven-");
}

TEST(EndingSignals, RemoveTheRunsReplacementsInTheirOwnDirectory) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  Board recorded;
  writeBoard(recorded);
  const std::vector<int> syncs = replacementSyncs(recorded);
  ASSERT_FALSE(syncs.empty());
  Board board;
  writeBoard(board);
  const auto before = board.snapshot();
  const RunResult result =
      board.run({.wrapper = injecting("fsync:signal=TERM:when=" + std::to_string(syncs[0]))});
  EXPECT_EQ(result.status, 128 + 15) << result.out;
  EXPECT_EQ(replacements(board), std::vector<std::string>{}) << "the replacement is removed";
  EXPECT_EQ(board.read("pub/doors.txt"), before.at("pub/doors.txt"));
}

TEST(EndingSignals, OneIgnoredAtStartStaysIgnored) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  Board recorded;
  writeBoard(recorded);
  const std::vector<int> syncs = replacementSyncs(recorded);
  ASSERT_FALSE(syncs.empty());
  Board board;
  writeBoard(board);
  std::vector<std::string> wrapper = injecting("fsync:signal=HUP:when=" + std::to_string(syncs[0]));
  wrapper.push_back("nohup");
  const RunResult result = board.run({.wrapper = wrapper});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(withoutDates(board.snapshot()), withoutDates(recorded.snapshot()))
      << "the run went on to its normal end";
}

}  // namespace
}  // namespace molven::e2e
