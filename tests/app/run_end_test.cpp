/*
 * Runs the failure exit against a fake host and checks the exit status, the console text, the
 * files left behind and the number of keys awaited. Each test builds a Run on the fixture's host,
 * may open channels and write through them, then passes a made-up failure to reportRunFailure. The
 * fake host outlives the Run, so its records can be compared afterwards.
 */
#include "app/run_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"

namespace molven {
namespace {

using testing::FakeHost;
using testing::Operation;

class FailureExitTest : public ::testing::Test {
 protected:
  FakeHost host;
};

TEST_F(FailureExitTest, ReportsClosesEveryChannelAndExitsWithTheNumber) {
  molven::Run run(host);
  run.channels.openChannel("plain.txt", 3, 255, OpenMode::Output);
  run.writer.channel(3).text("kept", ItemEnding::LineEnd);
  // Selecting the channel again starts a statement without any item; the file must still hold just
  // "kept" and its CR LF.
  run.writer.channel(3);  // a statement in progress is dropped
  const int status = reportRunFailure(run, RunFailure(Failure::IllegalFunctionCall, Place{1, 2}));
  EXPECT_EQ(status, 5);
  EXPECT_EQ(host.console, "\r\nIllegal function call in module QX7      at address 0001:0002\r\n");
  EXPECT_EQ(host.files.at("/board/plain.txt"), "kept\r\n");
  EXPECT_TRUE(run.channels.openNumbers().empty());
  EXPECT_EQ(host.keysAwaited, 0) << "no prompt when redirected";
}

TEST_F(FailureExitTest, AFailureWhileClosingIsReportedAgainAndTheClosingGoesOn) {
  molven::Run run(host);
  run.channels.openChannel("a.txt", 3, -1, OpenMode::Output);
  run.channels.openChannel("b.txt", 4, -1, OpenMode::Output);
  for (std::int16_t channel : std::initializer_list<std::int16_t>{3, 4}) {
    run.writer.channel(channel).text("x", ItemEnding::LineEnd);
  }
  // Set after both texts are written, so the first write to fail is the one made while a.txt
  // closes; b.txt is not affected.
  host.fault = [](Operation operation, const std::string& path) {
    return operation == Operation::Write && path.find("a.txt") != std::string::npos
               ? host::Refusal::DiskFull
               : host::Refusal::None;
  };
  // The status stays 6, the number of the overflow that ended the run, not the 61 of the later
  // full disk.
  EXPECT_EQ(reportRunFailure(run, RunFailure(Failure::Overflow, Place{0xABCD, 0x0010})), 6);
  EXPECT_EQ(host.console,
            "\r\nOverflow in module QX7      at address ABCD:0010\r\n"
            "\r\nDisk full in module QX7      at address ABCD:0010\r\n");
  EXPECT_EQ(host.files.at("/board/b.txt"), "x\r\n");
  EXPECT_EQ(host.files.at("/board/a.txt"), "") << "created empty; its bytes were lost";
  EXPECT_TRUE(run.channels.openNumbers().empty());
}

TEST_F(FailureExitTest, PromptsOnlyWhenInputAndOutputAreBothTerminals) {
  for (const auto& [input, output] :
       std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, true}}) {
    // The host is shared by the three rounds, so what the round before recorded is cleared first.
    host.console.clear();
    host.keysAwaited = 0;
    host.stdinTerminal = input;
    host.stdoutTerminal = output;
    // Made after the two flags are set, because the Run constructor reads them once and keeps the
    // answers.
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
