// The binary under test gives, byte for byte, what the build machine's own molven gives on the
// same boards: the counter files, both bulletins, the trace and any report, and the exit status.
// A cross build names the build machine's molven in MOLVEN_REFERENCE_BINARY (make check-arch), so
// each architecture is held to the build machine's results.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

/// The build machine's molven, or empty when none is named.
std::string referenceBinary() {
  const char* named = std::getenv("MOLVEN_REFERENCE_BINARY");
  return named ? named : "";
}

/// Counter file texts, one per door, drawn from a fixed seed so that every architecture's run
/// writes the same bytes (mt19937's numbers are the same everywhere).
class Counters {
 public:
  explicit Counters(std::uint32_t seed) : random_(seed) {}

  /// `lines` lines drawn by `line`, each ended by CR LF or, for a whole block at a time, a lone LF.
  std::string of(int lines, const std::function<std::string(Counters&)>& line) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
      if (i % 64 == 0) lf_ = below(4) == 0;
      text += line(*this) + (lf_ ? "\n" : "\r\n");
    }
    return text;
  }

  /// A number below `bound`.
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(random_() % bound); }

  /// Up to `most` digits (at least one).
  std::string digits(std::uint32_t most) {
    std::string text = std::to_string(below(10));
    for (std::uint32_t more = below(most); more > 0; --more) text += std::to_string(below(10));
    return text;
  }

 private:
  std::mt19937 random_;
  bool lf_ = false;
};

/// One board: the configuration's door lines and each counter file's bytes.
struct Shape {
  const char* name;
  std::vector<std::pair<std::string, std::string>> doors;  ///< name, counter file text
};

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

/// Lines of one to four digits, the commonest counter file, long enough for whole blocks.
std::string digitLines(Counters& c) { return c.digits(4); }

/// A '-' first or a point among the digits, as lines of up to four digits may have.
std::string markedLines(Counters& c) {
  switch (c.below(3)) {
    case 0: return "-" + c.digits(3);
    case 1: return c.digits(2) + "." + c.digits(2);
    default: return c.digits(4);
  }
}

/// Whole numbers of up to nine digits and fractions with three after the point, signed or not,
/// ended by a comma now and then.
std::string usualLines(Counters& c) {
  std::string text = c.below(5) == 0 ? "-" : "";
  text += c.below(2) == 0 ? c.digits(9) : c.digits(6) + "." + c.digits(3);
  if (c.below(6) == 0) text += "," + c.digits(3);
  return text;
}

std::vector<Shape> shapes() {
  Counters c(20261225);
  return {
      {"DigitLines",
       {{"Short", c.of(3, digitLines)},
        {"One Block", c.of(64, digitLines)},
        {"Many Blocks", c.of(4000, digitLines)},
        {"Odd Length", c.of(1001, digitLines)}}},
      {"MarkedLines", {{"Marks", c.of(3000, markedLines)}, {"Few", c.of(17, markedLines)}}},
      {"UsualLines", {{"Usual", c.of(3000, usualLines)}, {"Few", c.of(9, usualLines)}}},
      // 2^24 and past it, where a single's whole numbers are two and more apart.
      {"LargeCounts",
       {{"At 2^24", "16777215\r\n1\r\n"},
        {"Past It", "16777216\r\n1\r\n1\r\n3\r\n"},
        {"Far Past", "8388608\r\n8388608\r\n8388608\r\n99999999\r\n"},
        {"Exponents", "1E+07\r\n1.234568E+07\r\n3E38\r\n"}}},
      // Negative zero: a value too small for a single keeps its sign; sums that come to 0.
      {"NegativeZero",
       {{"Tiny", "-1E-50\r\n"}, {"Cancelled", "-2.5\r\n2.5\r\n"}, {"Minus", "-0\r\n-.0\r\n"}}},
      // Counts whose seven significant digits end in an exact half.
      {"RecordFormTies",
       {{"Ten Million Five", "10000005\r\n"},
        {"Fifteen", "10000015\r\n"},
        {"Halves", "12345685\r\n-12345675\r\n"},
        {"Thirds", "1\r\n-.6666667\r\n"}}},
      {"Fractions",
       {{"Tenths", ".1\r\n.1\r\n.1\r\n.1\r\n.1\r\n.1\r\n.1\r\n.1\r\n.1\r\n.1\r\n"},
        {"Small", ".0000001\r\n.00000005\r\n"},
        {"Mixed", "2.5\r\n-1234.5\r\n.0001234\r\n"}}},
      // Runs that end in a failure report after part of the trace.
      {"Overflow", {{"Fine", "1\r\n2\r\n"}, {"Too Large", "1E39\r\n"}, {"Never", "3\r\n"}}},
      {"Missing", {{"Fine", "4\r\n"}, {"Gone", ""}}},
  };
}

/// Writes `shape` as a board: its configuration and its counter files (none for an empty text).
void write(const Board& board, const Shape& shape) {
  std::string configuration =
      crlf({"Main Board", "doors.avt", "doors.txt", std::to_string(shape.doors.size())});
  for (std::size_t door = 0; door < shape.doors.size(); ++door) {
    const std::string file = "c" + std::to_string(door + 1) + ".cnt";
    configuration += crlf({shape.doors[door].first + "," + file});
    if (!shape.doors[door].second.empty()) board.write(file, shape.doors[door].second);
  }
  board.write("molven.cfg", configuration);
}

/// What a run leaves that must be the same everywhere.
struct Outcome {
  std::map<std::string, std::string> files;
  std::string out;
  std::string err;
  int status;

  bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const Board& board, const RunResult& result) {
  return {withoutDates(board.snapshot()), result.out, result.err, result.status};
}

void PrintTo(const Outcome& outcome, std::ostream* os) {
  *os << "status " << outcome.status << ", out \"" << outcome.out << "\", err \"" << outcome.err
      << "\", " << ::testing::PrintToString(outcome.files);
}

class SameResults : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    if (referenceBinary().empty()) {
      GTEST_SKIP() << "no build machine's molven to compare with (MOLVEN_REFERENCE_BINARY): a "
                      "cross build's tests name it";
    }
  }
};

TEST_P(SameResults, AsTheBuildMachinesMolven) {
  Board reference;
  Board tested;
  write(reference, GetParam());
  write(tested, GetParam());
  const RunResult expected = reference.run({.nativeBinary = referenceBinary()});
  const RunResult result = tested.run();
  EXPECT_EQ(outcomeOf(tested, result), outcomeOf(reference, expected));
}

INSTANTIATE_TEST_SUITE_P(Boards, SameResults, ::testing::ValuesIn(shapes()),
                         [](const auto& board) { return std::string(board.param.name); });

// A counter file past 2 GiB (a sparse file: its hole reads as NUL bytes) is read to its end, on a
// 32-bit architecture too.
TEST(SameResultsPast2GiB, ASparseCounterFile) {
  if (referenceBinary().empty()) GTEST_SKIP() << "no build machine's molven to compare with";
  constexpr off_t kHole = (off_t{1} << 31) + 4096;
  Outcome outcomes[2];
  for (int side = 0; side < 2; ++side) {
    Board board;
    board.write("molven.cfg", crlf({"Main Board", "doors.avt", "doors.txt", "2", "Big,big.cnt",
                                    "After,after.cnt"}));
    board.write("after.cnt", "5\r\n");
    board.write("big.cnt", "1\r\n");
    ASSERT_EQ(::truncate(board.path("big.cnt").c_str(), kHole), 0);
    std::ofstream(board.path("big.cnt"), std::ios::binary | std::ios::app) << "2\r\n";
    const RunResult result =
        board.run({.nativeBinary = side == 0 ? referenceBinary() : std::string(),
                   .timeout = std::chrono::minutes(5)});
    struct stat status {};
    ASSERT_EQ(::stat(board.path("big.cnt").c_str(), &status), 0);
    ASSERT_LT(status.st_size, 4096) << "the counter file was not rewritten: " << result.out;
    outcomes[side] = outcomeOf(board, result);
  }
  EXPECT_EQ(outcomes[1], outcomes[0]);
}

}  // namespace
}  // namespace molven::e2e
