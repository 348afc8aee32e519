// Crash safety on the binary under test: whichever system call of a run fails, and wherever the
// run is killed, no counted use is lost, and none is counted twice -- also when doors append
// uses between that run and the next. Every counter file then reads as its old total or its new
// one (its old bytes, its new total, or the new total with zeros over the rest of its old bytes,
// which read as nothing; a file over a page may hold anything a journal beside it accounts for),
// each bulletin holds its old bytes or the whole new bulletin, the door history (every run keeps
// one) its old bytes or them with the run's whole block -- its old bytes whenever the run fails --
// and a following normal run, after
// the doors' uses, leaves exactly what it leaves after a run that was never interrupted.
//
// A failed call ends the run with its report, or is of no consequence (a console write) and the
// run ends normally; no replacement file is left, and a journal only where a rewrite stopped
// half-way. A killed run may leave replacement files (".<name>.molven-XXXXXX" beside their
// targets), which the next run removes unread beside the files it replaces, and journals
// (".<name>.molven-journal"), which the next run completes and removes. A run ended by SIGTERM,
// SIGINT or SIGHUP removes its replacement files itself and ends by that signal.
//
// The sweep takes, in turn, every call of the names below that the program makes; its start-up
// (the loader's and the C library's work) is left out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

using Files = std::map<std::string, std::string>;

/// The counter files of the board.
const std::vector<std::string> kCounters = {"c1.cnt", "c2.cnt", "c3.cnt", "c4.cnt", "c5.cnt"};

/// Five doors; two counter files end their lines in CR LF, two in LF alone, and one is over a
/// page long, so that its rewrite keeps a journal.
void writeBoard(const Board& board) {
  std::string ones;
  for (int line = 0; line < 1500; ++line) ones += "1\r\n";
  BoardBuilder()
      .door("Door One", "c1.cnt", crlf({"1", "1"}))
      .door("Door Two", "c2.cnt", "4\n")
      .door("Door Three", "c3.cnt", crlf({"2", "5"}))
      .door("Door Four", "c4.cnt", "1\n2\n")
      .door("Door Five", "c5.cnt", ones)
      .oldBulletins()
      .file("history.csv", crlf({"run,doors,door,name,counter_file,count",
                                 "2026-12-24T02:00:00+00:00,1,1,Door One,c1.cnt,7"}))
      .write(board);
}

/// A run of the sweep's board, `wrapper` before it: it keeps the door history, stamped by a fixed
/// clock, as every run of the sweep does.
RunOptions sweepRun(std::vector<std::string> wrapper = {}) {
  return {.env = {{"MOLVEN_RUN_TIME", "1798164000"}, {"TZ", "UTC0"}},
          .wrapper = std::move(wrapper),
          .args = {"--history", "history.csv"}};
}

/// Two uses on every door, one line in CR LF and one in LF, as doors append them between runs.
void appendUses(const Board& board) {
  for (const std::string& counter : kCounters) {
    board.write(counter, board.read(counter) + "1\r\n1\n");
  }
}

/// Whether `file` is the run lock's file, which a run that fails at its lock, is killed or ends by
/// a signal leaves for the next run to take and remove.
bool isRunLock(const std::string& file) { return file == ".molven.cfg.molven-lock"; }

/// Whether `file` is a journal of a board file.
bool isJournal(const std::string& file) {
  return file.starts_with(".") && file.ends_with(".molven-journal");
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
    const RunResult result = board.run(sweepRun(recordingCalls(log)));
    ASSERT_EQ(result.status, 0) << result.out;
    uninterrupted_ = withoutDates(board.snapshot());
    calls_.emplace(log, board.path());
    appendUses(board);
    ASSERT_EQ(board.run(sweepRun()).status, 0);
    following_ = withoutDates(board.snapshot());
  }

  void SetUp() override {
    if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_TRUE(calls_) << "the uninterrupted run could not be recorded";
  }

  /// Checks that every file of the run's board holds its old bytes or what the uninterrupted run
  /// left (a counter file also its new total with zeros after it, or anything while a journal
  /// stands beside it), and gives the files that are neither: replacements and journals.
  static Files checkOldOrNew(const Board& board) {
    Files strays;
    const Files files = withoutDates(board.snapshot());
    for (const auto& [file, bytes] : files) {
      const auto old = before_.find(file);
      const auto fresh = uninterrupted_.find(file);
      if (old == before_.end() && fresh == uninterrupted_.end()) {
        strays.emplace(file, bytes);
        continue;
      }
      if (files.contains("." + file + ".molven-journal")) continue;
      const bool padded = fresh != uninterrupted_.end() && bytes.starts_with(fresh->second) &&
                          bytes.find_first_not_of('\0', fresh->second.size()) == std::string::npos;
      EXPECT_TRUE((old != before_.end() && bytes == old->second) || padded)
          << file
          << " holds neither its old bytes nor the new ones: " << testing::PrintToString(bytes);
    }
    return strays;
  }

  /// Lets doors append to every counter file, runs the board normally and checks that it then
  /// holds exactly what that run leaves after an uninterrupted one: no replacement file of an
  /// earlier run and no journal is left. The history has the following run's block after the
  /// interrupted run's, or after the old bytes where the interrupted run added none.
  static void checkFollowingRun(const Board& board) {
    appendUses(board);
    const RunResult result = board.run(sweepRun());
    EXPECT_EQ(result.status, 0) << result.out;
    Files files = withoutDates(board.snapshot());
    Files expected = following_;
    const std::string& old = before_.at("history.csv");
    const std::string following =  // the following run's own block
        expected["history.csv"].substr(uninterrupted_.at("history.csv").size());
    EXPECT_TRUE(files["history.csv"] == expected["history.csv"] ||
                files["history.csv"] == old + following)
        << testing::PrintToString(files["history.csv"]);
    files.erase("history.csv");
    expected.erase("history.csv");
    EXPECT_EQ(files, expected);
  }

  /// Checks that the strays a run left are replacements or journals of board files.
  static void checkLeftovers(const Files& strays) {
    for (const auto& [file, bytes] : strays) {
      const auto dot = file.find(".molven-");
      EXPECT_TRUE(file.starts_with(".") && dot != std::string::npos &&
                  uninterrupted_.contains(file.substr(1, dot - 1)) &&
                  (file.size() == dot + 8 + 6 || isJournal(file) || isRunLock(file)))
          << file << " is not a replacement, a journal or the run lock of a board file";
    }
  }

  static inline Files before_;         ///< the board before any run
  static inline Files uninterrupted_;  ///< the board after a run never interrupted, without dates
  static inline Files following_;      ///< and after the doors' uses and a second run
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
      {"openat", "EIO", "Device I/O error", 57},    {"read", "EIO", "Device I/O error", 57},
      {"write", "EIO", "Device I/O error", 57},     {"write", "ENOSPC", "Disk full", 61},
      {"fsync", "EIO", "Device I/O error", 57},     {"close", "EIO", "Device I/O error", 57},
      {"renameat", "EIO", "Device I/O error", 57},  {"pwrite64", "EIO", "Device I/O error", 57},
      {"pwrite64", "ENOSPC", "Disk full", 61},      {"ftruncate", "EIO", "Device I/O error", 57},
      {"fallocate", "EIO", "Device I/O error", 57}, {"fcntl", "EIO", "Device I/O error", 57},
      {"pread64", "EIO", "Device I/O error", 57},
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
      const RunResult result = board.run(sweepRun(injecting(inject)));
      EXPECT_EQ(result.err, "");
      if (result.status != 0) {
        ++reported;
        EXPECT_EQ(result.status, fault.status) << result.out;
        EXPECT_TRUE(withoutAddress(result.out).ends_with("\r\n" + std::string(fault.text) + report))
            << result.out;
        EXPECT_EQ(board.read("history.csv"), before_.at("history.csv"))
            << "a failed run adds no record";
      }
      for (const auto& [file, bytes] : checkOldOrNew(board)) {
        EXPECT_TRUE(isJournal(file) || (isRunLock(file) && result.status != 0))
            << file << ": no replacement file is left";
      }
      if (result.status == 0) {
        // A counter may also hold its old bytes or the new ones with zeros after them: a failed
        // lease leaves it to the rules without one, and it reads as its count all the same.
        Files files = withoutDates(board.snapshot());
        Files expected = uninterrupted_;
        for (const std::string& counter : kCounters) {
          files.erase(counter);
          expected.erase(counter);
        }
        EXPECT_EQ(files, expected) << "a normal end did it all";
      }
      checkFollowingRun(board);
    }
    EXPECT_GT(reported, 0) << fault.call << " " << fault.error << " never ended a run";
  }
}

TEST_F(CrashSweep, AKilledRunLosesNothingAndItsLeftoversAreRemovedUnread) {
  for (const char* call :
       {"write", "pwrite64", "fallocate", "ftruncate", "fsync", "renameat", "unlinkat", "close"}) {
    for (const int number : calls_->numbers(call)) {
      const std::string inject = std::string(call) + ":signal=KILL:when=" + std::to_string(number);
      SCOPED_TRACE(inject);
      Board board;
      writeBoard(board);
      const RunResult result = board.run(sweepRun(injecting(inject)));
      EXPECT_EQ(result.status, 128 + 9) << "killed: " << result.out;
      checkLeftovers(checkOldOrNew(board));
      checkFollowingRun(board);
    }
  }
}

TEST_F(CrashSweep, AnEndingSignalRemovesTheRunsReplacementsAndEndsTheRunByIt) {
  struct Ending {
    const char* signal;
    int number;
    std::vector<const char*> calls;  // every call of these names gets the signal in turn
  };
  const std::vector<Ending> endings = {{"TERM", 15, {"write", "fsync", "renameat"}},
                                       {"INT", 2, {"fsync", "renameat"}},
                                       {"HUP", 1, {"renameat"}}};
  for (const Ending& ending : endings) {
    for (const char* call : ending.calls) {
      for (const int number : calls_->numbers(call)) {
        const std::string inject =
            std::string(call) + ":signal=" + ending.signal + ":when=" + std::to_string(number);
        SCOPED_TRACE(inject);
        Board board;
        writeBoard(board);
        const RunResult result = board.run(sweepRun(injecting(inject)));
        EXPECT_EQ(result.status, 128 + ending.number) << result.out;
        for (const auto& [file, bytes] : checkOldOrNew(board)) {
          EXPECT_TRUE(isJournal(file) || isRunLock(file))
              << file << ": no replacement file is left";
        }
        checkFollowingRun(board);
      }
    }
  }
}

/// A counter file whose name leaves no room for ".molven-journal" within the longest name a
/// directory takes (255 bytes) still gets its journal: a run killed at any step of the rewrite
/// loses nothing, and the next run completes it and leaves no file of its own.
TEST(LongCounterName, ARewriteKeepsItsJournalWithinTheLongestName) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const std::string counter = std::string(246, 'c') + ".cnt";
  std::string ones;
  for (int line = 0; line < 1500; ++line) ones += "1\r\n";
  const auto writeLongBoard = [&](const Board& board) {
    board.write("molven.cfg",
                crlf({"Main Board", "doors.avt", "doors.txt", "1", "Door One," + counter}));
    board.write(counter, ones);
  };
  Board recorded;
  Board logs;
  writeLongBoard(recorded);
  const RunResult result = recorded.run({.wrapper = recordingCalls(logs.path("calls.log"))});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(recorded.read(counter), "1500\r\n");
  const std::vector<std::string> boardFiles = recorded.files();
  const CallLog calls(logs.path("calls.log"), recorded.path());
  for (const char* call : {"pwrite64", "fallocate", "ftruncate", "fsync", "unlinkat"}) {
    for (const int number : calls.numbers(call)) {
      const std::string inject = std::string(call) + ":signal=KILL:when=" + std::to_string(number);
      SCOPED_TRACE(inject);
      Board board;
      writeLongBoard(board);
      EXPECT_EQ(board.run({.wrapper = injecting(inject)}).status, 128 + 9);
      board.write(counter, board.read(counter) + "1\r\n");
      EXPECT_EQ(board.run().status, 0);
      EXPECT_EQ(board.read(counter), "1501\r\n");
      EXPECT_EQ(board.files(), boardFiles);
    }
  }
}

/// A journal written under a later name, where something else held its first name that the run
/// could not move aside (an immutable directory), is completed by the next run also when that name
/// is free again by then: every name is looked at, not the first alone.
TEST(JournalUnderALaterName, IsCompletedWhenTheFirstNameIsFreeAgain) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  std::string ones;
  for (int line = 0; line < 1500; ++line) ones += "1\r\n";
  const std::string firstName = ".c1.cnt.molven-journal";
  const auto writeTakenBoard = [&](const Board& board) {
    board.write("molven.cfg",
                crlf({"Main Board", "doors.avt", "doors.txt", "1", "Door One,c1.cnt"}));
    board.write("c1.cnt", ones);
    board.write(firstName + "/kept", "");  // a directory holds the first name
    if (std::system(("chattr +i " + board.path(firstName)).c_str()) != 0) {
      throw std::runtime_error("chattr");
    }
  };
  Board recorded;
  Board logs;
  writeTakenBoard(recorded);
  ASSERT_EQ(recorded.run({.wrapper = recordingCalls(logs.path("calls.log"))}).status, 0);
  const std::vector<int> rewrites =
      CallLog(logs.path("calls.log"), recorded.path()).numbers("pwrite64", "c1.cnt>");
  ASSERT_EQ(rewrites.size(), 1u) << "the new count's one write";

  Board board;
  writeTakenBoard(board);
  const std::string inject = "pwrite64:signal=KILL:when=" + std::to_string(rewrites.front());
  ASSERT_EQ(board.run({.wrapper = injecting(inject)}).status, 128 + 9);
  ASSERT_TRUE(board.exists(firstName + "-1")) << "the killed rewrite's journal";
  for (const Board* taken : {&recorded, &board}) {
    ASSERT_EQ(std::system(("chattr -i " + taken->path(firstName)).c_str()), 0);
  }
  std::filesystem::remove_all(board.path(firstName));
  board.write("c1.cnt", board.read("c1.cnt") + "1\r\n");
  const RunResult result = board.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(board.read("c1.cnt"), "1501\r\n");
  EXPECT_FALSE(board.exists(firstName + "-1")) << "the journal, once completed, is removed";
}

}  // namespace
}  // namespace molven::e2e
