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
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

/// One door; both bulletins in pub/, away from the board's own directory.
void writeBoard(const Board& board) {
  BoardBuilder("Main Board", "pub/doors.avt", "pub/doors.txt")
      .door("Door One", "c1.cnt", crlf({"1", "1"}))
      .oldBulletins()
      .write(board);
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

/// A run of a board recorded, and a fresh copy of the board: the number of the first fsync call
/// the run makes on a replacement of the plain bulletin comes while that replacement is there,
/// before its rename.
class EndingSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
    writeBoard(recorded_);
    Board logs;
    const RunResult result = recorded_.run({.wrapper = recordingCalls(logs.path("calls.log"))});
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<int> syncs = CallLog(logs.path("calls.log"), recorded_.path())
                                       .numbers("fsync", "/pub/.doors.txt.molven-");
    ASSERT_FALSE(syncs.empty());
    firstSync_ = std::to_string(syncs.front());
    writeBoard(board_);
  }

  Board recorded_;
  Board board_;
  std::string firstSync_;
};

TEST_F(EndingSignals, RemoveTheRunsReplacementsInTheirOwnDirectory) {
  const auto before = board_.snapshot();
  const RunResult result =
      board_.run({.wrapper = injecting("fsync:signal=TERM:when=" + firstSync_)});
  EXPECT_EQ(result.status, 128 + 15) << result.out;
  EXPECT_EQ(replacements(board_), std::vector<std::string>{}) << "the replacement is removed";
  EXPECT_EQ(board_.read("pub/doors.txt"), before.at("pub/doors.txt"));
}

TEST_F(EndingSignals, OneIgnoredAtStartStaysIgnored) {
  std::vector<std::string> wrapper = injecting("fsync:signal=HUP:when=" + firstSync_);
  wrapper.push_back("nohup");
  const RunResult result = board_.run({.wrapper = wrapper});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(withoutDates(board_.snapshot()), withoutDates(recorded_.snapshot()))
      << "the run went on to its normal end";
}

}  // namespace
}  // namespace molven::e2e
