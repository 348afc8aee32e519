// Crash safety on the binary under test: whichever system call of a run fails, and wherever the
// run is killed, no counted use is lost. Every counter file then holds its old bytes or its new
// total, each bulletin its old bytes or the whole new bulletin, and a following normal run leaves
// exactly what a run that was never interrupted leaves.
//
// A failed call ends the run with its report, or is of no consequence (a console write, the
// sync of a directory) and the run ends normally; either way no replacement file is left. A
// killed run may leave replacement files (".<name>.molven-XXXXXX" beside their targets): no later
// run reads them, takes them for a counter or removes them.
//
// The sweep takes, in turn, every call of the names below that the program makes; its start-up
// (the loader's and the C library's work) is left out.

#include <gtest/gtest.h>

#include <optional>

#include "e2e/board.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

using Files = std::map<std::string, std::string>;

/// Four doors; two counter files end their lines in CR LF, two in LF alone.
void writeBoard(const Board& board) {
  board.write("molven.cfg", crlf({"Main Board", "doors.avt", "doors.txt", "4", "Door One,c1.cnt",
                                  "Door Two,c2.cnt", "Door Three,c3.cnt", "Door Four,c4.cnt"}));
  board.write("c1.cnt", crlf({"1", "1"}));
  board.write("c2.cnt", "4\n");
  board.write("c3.cnt", crlf({"2", "5"}));
  board.write("c4.cnt", "1\n2\n");
  board.write("doors.txt", "old plain");
  board.write("doors.avt", "old avatar");
}

/// The sweep: the board, and what an uninterrupted run of it does, recorded once.
class CrashSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!straceCanTrace()) return;
    Board board;
    Board logs;
    writeBoard(board);
    before_ = board.snapshot();
    const std::string log = logs.path("calls.log");
    const RunResult result = board.run({.wrapper = recordingCalls(log)});
    ASSERT_EQ(result.status, 0) << result.out;
    uninterrupted_ = withoutDates(board.snapshot());
    calls_.emplace(log, board.path());
  }

  void SetUp() override {
    if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_TRUE(calls_) << "the uninterrupted run could not be recorded";
  }

  /// Checks that every file of the run's board holds its old bytes or what the uninterrupted run
  /// left, and gives the files that are neither (replacement files left behind).
  static Files checkOldOrNew(const Board& board) {
    Files strays;
    for (const auto& [file, bytes] : withoutDates(board.snapshot())) {
      const auto old = before_.find(file);
      const auto fresh = uninterrupted_.find(file);
      if (old == before_.end() && fresh == uninterrupted_.end()) {
        strays.emplace(file, bytes);
        continue;
      }
      EXPECT_TRUE((old != before_.end() && bytes == old->second) ||
                  (fresh != uninterrupted_.end() && bytes == fresh->second))
          << file
          << " holds neither its old bytes nor the new ones: " << testing::PrintToString(bytes);
    }
    return strays;
  }

  /// Runs the board normally and checks that it then holds what the uninterrupted run left,
  /// beside the `strays` of an earlier run, which stay as they were.
  static void checkFollowingRun(const Board& board, const Files& strays) {
    const RunResult result = board.run();
    EXPECT_EQ(result.status, 0) << result.out;
    Files expected = uninterrupted_;
    expected.insert(strays.begin(), strays.end());
    EXPECT_EQ(withoutDates(board.snapshot()), expected);
  }

  static inline Files before_;         ///< the board before any run
  static inline Files uninterrupted_;  ///< the board after a run never interrupted, without dates
  static inline std::optional<CallLog> calls_;  ///< the calls of that run
};

TEST_F(CrashSweep, AFailedCallIsReportedOrHarmlessAndLosesNothing) {
  struct Fault {
    const char* call;
    const char* error;
    const char* text;  // the report it gives when it ends the run
    int status;
  };
  const std::vector<Fault> faults = {
      {"openat", "EIO", "Device I/O error", 57}, {"read", "EIO", "Device I/O error", 57},
      {"write", "EIO", "Device I/O error", 57},  {"write", "ENOSPC", "Disk full", 61},
      {"fsync", "EIO", "Device I/O error", 57},  {"close", "EIO", "Device I/O error", 57},
      {"rename", "EIO", "Device I/O error", 57},
  };
  const std::string report = " in module QX7      at address ####:####\r\n";
  for (const Fault& fault : faults) {
    int reported = 0;
    for (const int number : calls_->numbers(fault.call)) {
      const std::string inject =
          std::string(fault.call) + ":error=" + fault.error + ":when=" + std::to_string(number);
      SCOPED_TRACE(inject);
      Board board;
      writeBoard(board);
      const RunResult result = board.run({.wrapper = injecting(inject)});
      EXPECT_EQ(result.err, "");
      if (result.status != 0) {
        ++reported;
        EXPECT_EQ(result.status, fault.status) << result.out;
        EXPECT_TRUE(withoutAddress(result.out).ends_with("\r\n" + std::string(fault.text) + report))
            << result.out;
      }
      EXPECT_EQ(checkOldOrNew(board), Files{}) << "no replacement file is left";
      if (result.status == 0) {
        EXPECT_EQ(withoutDates(board.snapshot()), uninterrupted_) << "a normal end did it all";
      }
      checkFollowingRun(board, {});
    }
    EXPECT_GT(reported, 0) << fault.call << " " << fault.error << " never ended a run";
  }
}

TEST_F(CrashSweep, AKilledRunLosesNothingAndItsLeftoversAreNeverRead) {
  for (const char* call : {"write", "fsync", "rename", "close"}) {
    for (const int number : calls_->numbers(call)) {
      const std::string inject = std::string(call) + ":signal=KILL:when=" + std::to_string(number);
      SCOPED_TRACE(inject);
      Board board;
      writeBoard(board);
      const RunResult result = board.run({.wrapper = injecting(inject)});
      EXPECT_EQ(result.status, 128 + 9) << "killed: " << result.out;
      const Files strays = checkOldOrNew(board);
      for (const auto& [file, bytes] : strays) {
        const auto dot = file.find(".molven-");
        EXPECT_TRUE(file.starts_with(".") && dot != std::string::npos &&
                    uninterrupted_.contains(file.substr(1, dot - 1)) && file.size() == dot + 8 + 6)
            << file << " is not a replacement of a board file";
      }
      checkFollowingRun(board, strays);
    }
  }
}

}  // namespace
}  // namespace molven::e2e
