// The process a run is started in, as the binary under test meets it: standard descriptors closed
// at start, a current directory that no longer exists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

/// Two doors and both bulletins.
void writeBoard(const Board& board) {
  BoardBuilder()
      .door("Door One", "c1.cnt", crlf({"1", "1"}))
      .door("Door Two", "c2.cnt", crlf({"5", "2"}))
      .write(board);
}

/// A wrapper that runs the binary from a shell after `redirections` (e.g. "1>&-").
std::vector<std::string> after(const std::string& redirections) {
  return {"sh", "-c", "exec " + redirections + "; exec \"$0\" \"$@\""};
}

TEST(StandardDescriptors, ClosedOnesAreNeverTakenByAFile) {
  Board normal;
  writeBoard(normal);
  std::string date;
  ASSERT_EQ(normal.runDated(date).status, 0);
  const auto expected = normal.snapshot();

  for (const char* closed : {"0<&-", "1>&-", "2>&-", "0<&- 1>&-", "0<&- 1>&- 2>&-"}) {
    SCOPED_TRACE(closed);
    Board board;
    writeBoard(board);
    std::string used;
    const RunResult result = board.runDated(used, {.wrapper = after(closed)});
    EXPECT_EQ(result.status, 0);
    if (used == date) {
      EXPECT_EQ(board.snapshot(), expected) << "the trace went into no file";
    }
  }
}

TEST(StandardDescriptors, NoFileTheRunOpensTakesAClosedOnesNumber) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  Board logs;
  for (const char* closed : {"0<&-", "1>&-", "2>&-"}) {
    SCOPED_TRACE(closed);
    Board board;
    writeBoard(board);
    std::vector<std::string> wrapper = recordingCalls(logs.path("calls.log"));
    for (const std::string& word : after(closed)) wrapper.push_back(word);
    ASSERT_EQ(board.run({.wrapper = wrapper}).status, 0);
    const CallLog calls(logs.path("calls.log"), board.path());
    // The run opens "/" first, to resolve its first path, then the board's own files.
    const std::string taken = std::string("= ") + closed[0] + "</";
    EXPECT_EQ(calls.numbers("openat", taken + ">"), std::vector<int>{});
    EXPECT_EQ(calls.numbers("openat", taken + board.path().substr(1)), std::vector<int>{});
  }
}

TEST(StandardDescriptors, AFailureReportWithStandardOutputClosedGoesNowhere) {
  Board board;
  writeBoard(board);
  board.write("c2.cnt", crlf({"1", "   "}).substr(0, 6));  // a last line of spaces: 62
  const auto before = board.snapshot();
  const RunResult result = board.run({.wrapper = after("0<&- 1>&-")});
  EXPECT_EQ(result.status, 62);
  auto expected = before;
  expected["c1.cnt"] = crlf({"2"});
  EXPECT_EQ(board.snapshot(), expected) << "no file received the trace or the report";
}

TEST(CurrentDirectory, ARemovedOneEndsTheRunBeforeAnyFileIsRead) {
  Board board;
  writeBoard(board);
  board.write("gone/molven.cfg", board.read("molven.cfg"));
  const RunResult result = board.run(
      {.wrapper = {"sh", "-c", "cd gone && rm molven.cfg && rmdir ../gone && exec \"$0\" \"$@\""}});
  EXPECT_EQ(result.status, 76);
  EXPECT_TRUE(isFailureReport(result.out, "Path not found")) << result.out;
  EXPECT_EQ(board.read("c1.cnt"), crlf({"1", "1"}));
}

}  // namespace
}  // namespace molven::e2e
