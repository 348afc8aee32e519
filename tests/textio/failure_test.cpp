/*
 * Checks how a failure that ends a run becomes a text, a place and an exit status. The first tests
 * look at the texts alone: the wording for a number, the layout of a report and the place taken
 * from a call site. The FailureExitTest cases then build a Run on a FakeHost, hand a failure to
 * reportRunFailure and read the outcome back from the host's console, files and key count.
 */
#include "textio/failure.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "textio/run.h"

namespace molven {
namespace {

using testing::FakeHost;

TEST(FailureText, EveryNumberHasItsFixedText) {
  // 1, 99 and 255 share one text: a number without wording of its own falls back to it.
  const std::vector<std::pair<int, const char*>> cases = {
      {4, "Out of DATA"},         {5, "Illegal function call"},   {6, "Overflow"},
      {7, "Out of memory"},       {9, "Subscript out of range"},  {13, "Type mismatch"},
      {14, "Out of string space"}, {24, "Device timeout"},        {25, "Device fault"},
      {27, "Out of paper"},       {52, "Bad file name or number"}, {53, "File not found"},
      {54, "Bad file mode"},      {55, "File already open"},      {57, "Device I/O error"},
      {61, "Disk full"},          {62, "Input past end of file"}, {64, "Bad file name"},
      {67, "Too many files"},     {68, "Device unavailable"},     {70, "Permission denied"},
      {71, "Disk not ready"},     {72, "Disk-media error"},       {75, "Path/File access error"},
      {76, "Path not found"},     {255, "Unprintable error"},     {1, "Unprintable error"},
      {99, "Unprintable error"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(failureText(number), text) << number;
}

TEST(FailureReport, HasTheFixedForm) {
  // Segment and offset are printed as four upper-case hex digits each, padded with zeros, so
  // 0x00C4 becomes 00C4. The startup report below has no place and carries only its text between
  // line ends.
  EXPECT_EQ(failureReport(RunFailure(Failure::FileNotFound, Place{0x1A2B, 0x00C4})),
            "\r\nFile not found in module QX7      at address 1A2B:00C4\r\n");
  EXPECT_EQ(startupFailureReport("Out of memory"), "\r\nOut of memory\r\n");
}

TEST(FailureReport, ThePlaceNamesTheCallSite) {
  // These two calls must stay on adjacent lines: the offset is expected to grow by exactly one
  // from the first to the second.
  const Place here = Place::of(Where::current());
  const Place next = Place::of(Where::current());
  EXPECT_EQ(here.segment, next.segment);
  EXPECT_EQ(next.offset, here.offset + 1);
}

class FailureExitTest : public ::testing::Test {
 protected:
  FakeHost host;
};

TEST_F(FailureExitTest, ReportsClosesEveryChannelAndExitsWithTheNumber) {
  molven::Run run(host);
  run.channels.openChannel("plain.txt", 3, 255, OpenMode::Output);
  run.writer.channel(3).text("kept", ItemEnding::LineEnd);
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
  // Set after both texts were handed over, so what it refuses is the writing left for the closing.
  // Only a.txt is refused; b.txt must still receive its line.
  host.fault = [](const std::string& operation, const std::string& path) {
    return operation == "write" && path.find("a.txt") != std::string::npos ? host::Refusal::DiskFull
                                                                           : host::Refusal::None;
  };
  // The status stays 6, the number of the failure that ended the run, although Disk full is 61.
  // The second report repeats the first one's address.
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
    // One host serves all three passes, so the console and key count of the pass before are
    // cleared.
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
