// Memory that runs out, on the dynamically linked binary: each allocation of a real run, of a run
// that enters its board with -C and of a check, with and without -C, fails in turn (a preloaded
// malloc, tests/e2e/failing_allocation.cpp). Each then ends normally, or with the report the rules
// give (7 "Out of memory" where a channel's buffer or the door table finds no memory, 14 "Out of
// string space" where a text does not fit), or, where no run can report it (before a run starts,
// or while a check shows its table), with the start-up report "Out of memory" and status 1; never
// with an abort. A run leaves every file with its old or its new bytes (a bulletin being written,
// which the failure exit closes, the start of its new ones), no replacement file, and a following
// run leaves what a run never disturbed leaves; a check says what the run it made would do and
// changes nothing. The self-contained binary carries its own allocator and is not swept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/fault_injection.h"
#include "e2e/three_door_board.h"

namespace molven::e2e {
namespace {

using Files = std::map<std::string, std::string>;

/// One way of starting molven on the board in "board/": its arguments and the directory it
/// starts in.
struct Invocation {
  std::vector<std::string> args;
  std::string directory;
};

const Invocation kRun{{}, "board"};
const Invocation kRunEntering{{"-C", "board"}, ""};
const Invocation kCheck{{"--check"}, "board"};
const Invocation kCheckEntering{{"--check", "-C", "board"}, ""};

const std::map<int, std::string> kReports = {{7, "Out of memory"}, {14, "Out of string space"}};

bool checks(const Invocation& invocation) {
  return !invocation.args.empty() && invocation.args.front() == "--check";
}

/// `text` with each `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

/// A run as `invocation` makes it on `board`, with the preloaded malloc and `env`.
RunResult runAs(const Invocation& invocation, const Board& board,
                std::map<std::string, std::string> env) {
  env["LD_PRELOAD"] = std::getenv("FAILING_ALLOCATION");
  return board.run({.env = env, .args = invocation.args, .directory = invocation.directory});
}

/// What the board holds after a run that the nth allocation failed: each file its old or its new
/// bytes, and a following run does it all.
void expectRunLostNothing(const Board& board, const RunResult& result, const Files& before,
                          const Files& after) {
  if (result.status != 0 && result.status != 1) {
    ASSERT_TRUE(kReports.contains(result.status)) << result.status << ": " << result.out;
    EXPECT_TRUE(withoutAddress(result.out)
                    .ends_with("\r\n" + kReports.at(result.status) +
                               " in module QX7      at address ####:####\r\n"))
        << result.out;
  }
  for (const auto& [file, bytes] : withoutDates(board.snapshot())) {
    const bool old = before.contains(file) && before.at(file) == bytes;
    const bool fresh = after.contains(file) && after.at(file) == bytes;
    // The failure exit closes a bulletin being written with what the run had written to it.
    const bool begun = (file.ends_with("doors.txt") || file.ends_with("doors.avt")) &&
                       result.status != 0 && after.at(file).starts_with(bytes);
    EXPECT_TRUE(old || fresh || begun) << file << " holds neither its old bytes nor the new ones";
  }
  ASSERT_EQ(board.run({.args = kRunEntering.args}).status, 0);
  EXPECT_EQ(withoutDates(board.snapshot()), after) << "the following run did it all";
}

/// What a check that the nth allocation failed says: what the run it made would do (the check's
/// own table when nothing failed), and every file is as it was.
void expectCheckSaidIt(const Board& board, const RunResult& result, const Files& before,
                       const std::string& unfailed) {
  if (result.status == 0) {
    EXPECT_EQ(result.out, unfailed);
  } else if (result.status != 1) {
    ASSERT_TRUE(kReports.contains(result.status)) << result.status << ": " << result.out;
    EXPECT_NE(withoutAddress(result.out)
                  .find("\nA run would end with failure " + std::to_string(result.status) + ", \"" +
                        kReports.at(result.status) + "\" (at address ####:####).\n"),
              std::string::npos)
        << result.out;
  }
  EXPECT_EQ(board.snapshot(), before) << "a check changes nothing";
}

/// Fails each allocation of `invocation` in turn, each on a fresh board.
void sweep(const Invocation& invocation) {
  const char* shim = std::getenv("FAILING_ALLOCATION");
  ASSERT_TRUE(shim && *shim) << "FAILING_ALLOCATION names the preloaded malloc";
  Board logs;
  Board normal;
  writeThreeDoorBoard(normal, "board/");
  const Files before = withoutDates(normal.snapshot());
  Board counting;
  writeThreeDoorBoard(counting, "board/");
  const RunResult counted =
      runAs(invocation, counting, {{"MOLVEN_COUNT_ALLOCATIONS", logs.path("count")}});
  ASSERT_EQ(counted.status, 0) << counted.out;
  if (!logs.exists("count")) GTEST_SKIP() << "the binary takes no preloaded malloc (static)";
  const long allocations = std::stol(logs.read("count"));
  ASSERT_GT(allocations, 0);
  ASSERT_EQ(normal.run({.args = kRunEntering.args}).status, 0);
  const Files after = withoutDates(normal.snapshot());

  int reported = 0;
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
    Board board;
    writeThreeDoorBoard(board, "board/");
    const Files untouched = board.snapshot();
    const RunResult result =
        runAs(invocation, board, {{"MOLVEN_FAIL_ALLOCATION", std::to_string(n)}});
    EXPECT_LT(result.status, 128) << "no abort, no signal";
    if (result.status == 1) {
      EXPECT_EQ(result.out, "\r\nOut of memory\r\n") << "the start-up report";
    } else if (result.status != 0) {
      ++reported;
    }
    if (checks(invocation)) {
      expectCheckSaidIt(board, result, untouched,
                        replaced(counted.out, counting.path(), board.path()));
    } else {
      expectRunLostNothing(board, result, before, after);
    }
  }
  EXPECT_GT(reported, 0) << "no failed allocation ended a run";
}

TEST(AllocationSweep, ARunEndsReportedOrHarmlessAndLosesNothing) { sweep(kRun); }
TEST(AllocationSweep, ARunThatEntersItsBoardEndsReportedOrHarmless) { sweep(kRunEntering); }
TEST(AllocationSweep, ACheckSaysWhatItsRunWouldDoAndChangesNothing) { sweep(kCheck); }
TEST(AllocationSweep, ACheckThatEntersItsBoardSaysItToo) { sweep(kCheckEntering); }

}  // namespace
}  // namespace molven::e2e
