// Counter consolidation, on the real binary.

#include <gtest/gtest.h>

#include "e2e/board.h"

namespace molven::e2e {
namespace {

// A configuration for doors named "Door 1", "Door 2", ... with counter files c1.cnt, c2.cnt, ...
std::string configurationFor(int doors) {
  // The fourth line declares the door count, and the loop adds exactly that many door lines, so
  // the two always agree.
  std::string text = crlf({"Main Board", "doors.avt", "doors.txt", std::to_string(doors)});
  for (int door = 1; door <= doors; ++door) {
    text += crlf({"Door " + std::to_string(door) + ",c" + std::to_string(door) + ".cnt"});
  }
  return text;
}

// The failure report that ends the console output, after the trace.
std::string reportOf(const std::string& out) {
  // The report opens with a CR LF of its own, right after the one that ends the last trace line.
  // Searching from the end finds that pair, and skipping two bytes drops the trace line's end but
  // keeps the report's opening CR LF. Output without such a pair comes back whole.
  const auto start = out.rfind("\r\n\r\n");
  return start == std::string::npos ? out : out.substr(start + 2);
}

// The console trace's first part: one display-form number per door.
std::string traceOf(std::initializer_list<std::string_view> numbers) {
  std::string trace;
  for (std::string_view n : numbers) trace += std::string(n) + "\r\n";
  return trace;
}

TEST(Consolidation, TheTypicalRun) {
  Board board;
  board.write("molven.cfg", configurationFor(2));
  board.write("c1.cnt", crlf({"1", "1"}));
  board.write("c2.cnt", crlf({"5", "1", "1"}));
  const RunResult result = board.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(board.read("c1.cnt"), "2\r\n");
  EXPECT_EQ(board.read("c2.cnt"), "7\r\n");
  // Each number takes three characters plus CR LF, so two doors fill 10 bytes. The trace shows the
  // last number read, not the sum: door 2 reads 5, 1, 1 and shows 1, though its file becomes 7.
  EXPECT_EQ(result.out.substr(0, 10), traceOf({" 1 ", " 1 "}));
  // The total adds up both doors' new counts, 2 + 7.
  EXPECT_NE(board.read("doors.txt").find("a total of  9 times!"), std::string::npos);
}

TEST(Consolidation, EachCounterFileBecomesItsSum) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    std::string traced;  // the last number read, in display form
  };
  // Sums are kept in single precision: 12345677 + 1 is still exact, but 16777216 + 1 rounds back
  // to 16777216, so adding ones singly never moves it. Reading stops at 0x1A, so the 99 after it
  // is not counted; that literal is split because "\x1A99" would be read as one hex escape.
  const std::vector<Case> cases = {
      {"three CR LF lines", crlf({"1", "1", "1"}), "3\r\n", " 1 "},
      {"an empty file", "", "0\r\n", " 0 "},
      {"Unix line ends", "1\n1\n1\n", "3\r\n", " 1 "},
      {"an empty last line", crlf({"4", ""}), "4\r\n", " 0 "},
      {"no final line end", "1\r\n2", "3\r\n", " 2 "},
      {"a 0x1A end",
       "1\r\n2\r\n\x1A"
       "99\r\n",
       "3\r\n", " 2 "},
      {"commas and spaces", "1,2 3\r\n", "6\r\n", " 3 "},
      {"fractions", crlf({"1.5", "1"}), "2.5\r\n", " 1 "},
      {"negatives", crlf({"-5", "2"}), "-3\r\n", " 2 "},
      {"words read as 0", crlf({"abc", "2"}), "2\r\n", " 2 "},
      {"a count above 10^7", crlf({"12345677", "1"}), "12345678\r\n", " 1 "},
      {"saturation at 2^24", crlf({"16777216", "1", "1"}), "16777216\r\n", " 1 "},
  };
  for (const Case& c : cases) {
    Board board;
    board.write("molven.cfg", configurationFor(1));
    board.write("c1.cnt", c.before);
    const RunResult result = board.run();
    EXPECT_EQ(result.status, 0) << c.what << ": " << result.out;
    EXPECT_EQ(board.read("c1.cnt"), c.after) << c.what;
    EXPECT_EQ(result.out.substr(0, c.traced.size() + 2), c.traced + "\r\n") << c.what;
  }
}

TEST(Consolidation, ACountAboveTenMillionSurvivesRunAfterRun) {
  Board board;
  board.write("molven.cfg", configurationFor(1));
  board.write("c1.cnt", "12345678\r\n");
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(board.run().status, 0);
    // Had the file been given the display form, 1.234568E+07, the next run would read 12345680 and
    // the count would have changed.
    EXPECT_EQ(board.read("c1.cnt"), "12345678\r\n");
  }
  EXPECT_NE(board.read("doors.txt").find(" 1.234568E+07 "), std::string::npos)
      << "the bulletins keep the display form";
}

TEST(Consolidation, AnEmptyFileShowsThePreviousDoorsLastNumber) {
  Board board;
  board.write("molven.cfg", configurationFor(3));
  board.write("c1.cnt", crlf({"2", "5"}));
  board.write("c2.cnt", "");
  board.write("c3.cnt", crlf({"-1"}));
  const RunResult result = board.run();
  // Door 2 reads no number, so the 5 left from door 1 is shown again while its own sum is 0. A
  // minus sign takes the place of the leading space, which keeps every line at five bytes, 15 in
  // all.
  EXPECT_EQ(result.out.substr(0, 15), traceOf({" 5 ", " 5 ", "-1 "}));
  EXPECT_EQ(board.read("c2.cnt"), "0\r\n");
}

TEST(Consolidation, Door256FailsAfterDoors1To255AreRewritten) {
  Board board;
  board.write("molven.cfg", configurationFor(256));
  for (int door = 1; door <= 256; ++door)
    board.write("c" + std::to_string(door) + ".cnt", "1\r\n1\r\n");
  const RunResult result = board.run();
  EXPECT_EQ(result.status, 52);
  EXPECT_TRUE(isFailureReport(reportOf(result.out), "Bad file name or number"));
  EXPECT_EQ(board.read("c255.cnt"), "2\r\n");
  // Unchanged bytes show that door 256 fails before its file is rewritten; a sum would have left
  // 2.
  EXPECT_EQ(board.read("c256.cnt"), "1\r\n1\r\n");
}

}  // namespace
}  // namespace molven::e2e
