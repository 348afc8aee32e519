/*
 * Follows a failed run through reportRunFailure: the message on the console, the closing of the
 * open channels, the exit status and the prompt for a key. A fake host stands in for files,
 * console and terminals, so a test sets it up, fails the run and then reads what is left there.
 * Whether an output reaches its file depends on markWhole having been called for its channel.
 */
#include "run/run_end.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace molven {
namespace {

using testing::FakeHost;
using testing::Operation;

// Google Test builds this fixture anew for each test, so files, console text and faults do not
// carry over. The host outlives the Run that a test makes on it.
class FailureExitTest : public ::testing::Test {
 protected:
  FakeHost host;
};

TEST_F(FailureExitTest, ReportsClosesEveryChannelAndExitsWithTheNumber) {
  molven::Run run(host);
  run.channels.openChannel("plain.txt", 3, 255, OpenMode::Output);
  run.writer.channel(3).text("kept", ItemEnding::LineEnd);
  // Without this the closing would discard the text, as in AnOutputNotWholeIsDiscarded.
  run.channels.markWhole(3);
  run.writer.channel(3);  // a statement in progress is dropped
  const int status = reportRunFailure(run, RunFailure(Failure::IllegalFunctionCall, Place{1, 2}));
  EXPECT_EQ(status, 5);
  EXPECT_EQ(host.console, "\r\nIllegal function call in module QX7      at address 0001:0002\r\n");
  EXPECT_EQ(host.files.at("/board/plain.txt"), "kept\r\n");
  EXPECT_TRUE(run.channels.openNumbers().empty());
  EXPECT_EQ(host.keysAwaited, 0) << "no prompt when redirected";
}

// A file whose writer has not written all of it keeps what it held, or stays missing; the files
// of the other channels are closed as usual.
TEST_F(FailureExitTest, AnOutputNotWholeIsDiscarded) {
  host.files["/board/old.txt"] = "old\r\n";
  host.files["/board/in.txt"] = "1\r\n";
  molven::Run run(host);
  run.channels.openChannel("in.txt", 1, -1, OpenMode::Input);
  run.channels.openChannel("old.txt", 3, -1, OpenMode::Output);
  run.channels.openChannel("new.txt", 4, -1, OpenMode::Output);
  for (std::int16_t channel : std::initializer_list<std::int16_t>{3, 4}) {
    run.writer.channel(channel).text("cut short", ItemEnding::LineEnd);
  }
  EXPECT_EQ(reportRunFailure(run, RunFailure(Failure::IllegalFunctionCall, Place{1, 2})), 5);
  // Comparing the whole map also proves that new.txt was not made and that no other file was left
  // behind.
  EXPECT_EQ(host.files, (std::map<std::string, std::string>{{"/board/old.txt", "old\r\n"},
                                                            {"/board/in.txt", "1\r\n"}}));
  EXPECT_TRUE(run.channels.openNumbers().empty());
  EXPECT_EQ(host.openHandles(), 0u);
}

TEST_F(FailureExitTest, AFailureWhileClosingIsReportedAgainAndTheClosingGoesOn) {
  molven::Run run(host);
  run.channels.openChannel("a.txt", 3, -1, OpenMode::Output);
  run.channels.openChannel("b.txt", 4, -1, OpenMode::Output);
  for (std::int16_t channel : std::initializer_list<std::int16_t>{3, 4}) {
    run.writer.channel(channel).text("x", ItemEnding::LineEnd);
    run.channels.markWhole(channel);
  }
  // Set only after both texts are handed to the writer: the bytes of a.txt still have to reach the
  // host at closing, so the refusal strikes inside reportRunFailure.
  host.fault = [](Operation operation, const std::string& path) {
    return operation == Operation::Write && path.find("a.txt") != std::string::npos
               ? host::Refusal::DiskFull
               : host::Refusal::None;
  };
  // The status stays 6, that of the first failure, though the closing fails too. The second
  // message repeats the first one's place, each half printed as four hexadecimal digits.
  EXPECT_EQ(reportRunFailure(run, RunFailure(Failure::Overflow, Place{0xABCD, 0x0010})), 6);
  EXPECT_EQ(host.console,
            "\r\nOverflow in module QX7      at address ABCD:0010\r\n"
            "\r\nDisk full in module QX7      at address ABCD:0010\r\n");
  EXPECT_EQ(host.files.at("/board/b.txt"), "x\r\n");
  EXPECT_FALSE(host.files.contains("/board/a.txt"))
      << "a new file whose bytes were lost is not made";
  EXPECT_TRUE(run.channels.openNumbers().empty());
}

TEST_F(FailureExitTest, PromptsOnlyWhenInputAndOutputAreBothTerminals) {
  for (const auto& [input, output] :
       std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, true}}) {
    // One host serves all three rounds, so what the round before left on it must be cleared first.
    host.console.clear();
    host.keysAwaited = 0;
    host.stdinTerminal = input;
    host.stdoutTerminal = output;
    molven::Run run(host);
    reportRunFailure(run, RunFailure(Failure::FileNotFound, Place{0, 0}));
    const Text report = "\r\nFile not found in module QX7      at address 0000:0000\r\n";
    if (input && output) {
      EXPECT_EQ(host.console, report + "\r\nHit any key to return to system\r\n");
      EXPECT_EQ(host.keysAwaited, 1);
    } else {
      EXPECT_EQ(host.console, report);
      EXPECT_EQ(host.keysAwaited, 0);
    }
  }
}

}  // namespace
}  // namespace molven
