// Memory that runs out, on the dynamically linked binary: each allocation of a real run fails in
// turn (a preloaded malloc, tests/e2e/failing_allocation.cpp). The run then ends normally, or
// with the report the rules give (7 "Out of memory" where a channel's buffer or the door table
// finds no memory, 14 "Out of string space" where a text does not fit, the start-up report "Out of
// memory" with status 1 where the run cannot even start), never with an abort; every
// file holds its old or its new bytes (a bulletin being written, which the failure exit closes,
// the start of its new ones), no replacement file is left, and a following run leaves what a run
// never disturbed leaves. The self-contained binary carries its own allocator and is not swept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "e2e/board.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

using Files = std::map<std::string, std::string>;

void writeBoard(const Board& board) {
  board.write("molven.cfg", crlf({"Main Board", "doors.avt", "doors.txt", "2", "Door One,c1.cnt",
                                  "Door Two,c2.cnt"}));
  board.write("c1.cnt", crlf({"1", "1"}));
  board.write("c2.cnt", crlf({"5", "2"}));
  board.write("doors.txt", "old plain");
  board.write("doors.avt", "old avatar");
}

TEST(AllocationSweep, EachFailedAllocationIsReportedOrHarmlessAndLosesNothing) {
  const char* shim = std::getenv("FAILING_ALLOCATION");
  ASSERT_TRUE(shim && *shim) << "FAILING_ALLOCATION names the preloaded malloc";
  Board logs;
  Board normal;
  writeBoard(normal);
  const Files before = normal.snapshot();
  const RunResult counted =
      normal.run({.env = {{"LD_PRELOAD", shim}, {"MOLVEN_COUNT_ALLOCATIONS", logs.path("count")}}});
  ASSERT_EQ(counted.status, 0) << counted.out;
  if (!logs.exists("count")) GTEST_SKIP() << "the binary takes no preloaded malloc (static)";
  const long allocations = std::stol(logs.read("count"));
  ASSERT_GT(allocations, 0);
  const Files after = withoutDates(normal.snapshot());

  const std::map<int, std::string> reports = {{7, "Out of memory"}, {14, "Out of string space"}};
  int reported = 0;
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations));
    Board board;
    writeBoard(board);
    const RunResult result =
        board.run({.env = {{"LD_PRELOAD", shim}, {"MOLVEN_FAIL_ALLOCATION", std::to_string(n)}}});
    EXPECT_LT(result.status, 128) << "no abort, no signal";
    if (result.status == 1) {
      EXPECT_EQ(result.out, "\r\nOut of memory\r\n") << "the start-up report";
    } else if (result.status != 0) {
      ++reported;
      ASSERT_TRUE(reports.contains(result.status)) << result.status << ": " << result.out;
      EXPECT_TRUE(withoutAddress(result.out)
                      .ends_with("\r\n" + reports.at(result.status) +
                                 " in module QX7      at address ####:####\r\n"))
          << result.out;
    }
    for (const auto& [file, bytes] : withoutDates(board.snapshot())) {
      const bool old = before.contains(file) && withoutDates(before).at(file) == bytes;
      const bool fresh = after.contains(file) && after.at(file) == bytes;
      // The failure exit closes a bulletin being written with what the run had written to it.
      const bool begun = (file == "doors.txt" || file == "doors.avt") && result.status != 0 &&
                         after.at(file).starts_with(bytes);
      EXPECT_TRUE(old || fresh || begun) << file << " holds neither its old bytes nor the new ones";
    }
    ASSERT_EQ(board.run().status, 0);
    EXPECT_EQ(withoutDates(board.snapshot()), after) << "the following run did it all";
  }
  EXPECT_GT(reported, 0) << "no failed allocation ended a run";
}

}  // namespace
}  // namespace molven::e2e
