// Two names of one file are one file, on the binary under test: a link, a hard link or a ".."
// detour. The two bulletins on one file end the run with 55 when the AVATAR bulletin is opened,
// the plain one complete; any other pair of the run's files on one file (a counter file for two
// doors, a bulletin or a counter file that is molven.cfg, a bulletin that is a counter file) ends
// it with 55 before any file is touched, so nothing is counted twice or overwritten.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/board.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;

void writeBoard(const Board& board, const std::string& avatar = "doors.avt",
                const std::string& plain = "doors.txt", const std::string& doorThree = "c3.cnt") {
  board.write("molven.cfg", crlf({"Main Board", avatar, plain, "3", "Door One,c1.cnt",
                                  "Door Two,c2.cnt", "Door Three," + doorThree}));
  board.write("c1.cnt", crlf({"1", "1"}));
  board.write("c2.cnt", crlf({"5", "2"}));
  board.write("c3.cnt", crlf({"1", "3"}));
  board.write("doors.txt", "old plain");
  board.write("doors.avt", "old avatar");
}

/// `name` made another name of `file`: a link to it, or a hard link.
void alias(const Board& board, const std::string& name, const std::string& file, bool hard) {
  fs::remove(board.path(name));
  if (hard) {
    fs::create_hard_link(board.path(file), board.path(name));
  } else {
    fs::create_symlink(file, board.path(name));
  }
}

struct Aliasing {
  const char* name;
  std::function<void(const Board&)> arrange;
};

void PrintTo(const Aliasing& aliasing, std::ostream* os) { *os << aliasing.name; }

const std::string kReport = "\r\nFile already open in module QX7      at address ####:####\r\n";

class SameFile : public ::testing::TestWithParam<Aliasing> {};

TEST_P(SameFile, OtherPairsEndTheRunBeforeAnyFileIsTouched) {
  Board board;
  writeBoard(board);
  GetParam().arrange(board);
  const auto before = board.snapshot();
  const RunResult result = board.run();
  EXPECT_EQ(withoutAddress(result.out), kReport);
  EXPECT_EQ(result.status, 55);
  EXPECT_EQ(board.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SameFile,
    ::testing::Values(Aliasing{"ACounterForTwoDoorsThroughALink",
                               [](const Board& b) { alias(b, "c3.cnt", "c1.cnt", false); }},
                      Aliasing{"ACounterForTwoDoorsThroughAHardLink",
                               [](const Board& b) { alias(b, "c3.cnt", "c1.cnt", true); }},
                      Aliasing{"ACounterForTwoDoorsThroughADetour",
                               [](const Board& b) {
                                 fs::create_directory(b.path("sub"));
                                 writeBoard(b, "doors.avt", "doors.txt", "sub/../c1.cnt");
                               }},
                      Aliasing{"ABulletinThatIsACounter",
                               [](const Board& b) { alias(b, "doors.txt", "c2.cnt", false); }},
                      Aliasing{"ACounterThatIsTheConfiguration",
                               [](const Board& b) {
                                 writeBoard(b, "doors.avt", "doors.txt", "./molven.cfg");
                               }},
                      Aliasing{"ACounterThatIsTheConfigurationThroughALink",
                               [](const Board& b) { alias(b, "c3.cnt", "molven.cfg", false); }},
                      Aliasing{"ABulletinThatIsTheConfigurationThroughAHardLink",
                               [](const Board& b) { alias(b, "doors.avt", "molven.cfg", true); }}),
    [](const auto& row) { return std::string(row.param.name); });

class SameBulletin : public ::testing::TestWithParam<Aliasing> {};

TEST_P(SameBulletin, EndsTheRunAtTheAvatarBulletinWithThePlainOneComplete) {
  Board normal;
  writeBoard(normal);
  ASSERT_EQ(normal.run().status, 0);

  Board board;
  writeBoard(board);
  GetParam().arrange(board);
  const RunResult result = board.run();
  EXPECT_TRUE(withoutAddress(result.out).ends_with(kReport)) << result.out;
  EXPECT_EQ(result.status, 55);
  EXPECT_EQ(withoutDates({{"plain", board.read("doors.txt")}}),
            withoutDates({{"plain", normal.read("doors.txt")}}));
  EXPECT_EQ(board.read("c2.cnt"), crlf({"7"}));
}

INSTANTIATE_TEST_SUITE_P(
    Bulletins, SameBulletin,
    ::testing::Values(Aliasing{"ThroughALink",
                               [](const Board& b) { alias(b, "doors.avt", "doors.txt", false); }},
                      Aliasing{"ThroughAHardLink",
                               [](const Board& b) { alias(b, "doors.avt", "doors.txt", true); }},
                      Aliasing{"ThroughADetour",
                               [](const Board& b) {
                                 fs::create_directory(b.path("sub"));
                                 writeBoard(b, "sub/../doors.txt");
                               }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace molven::e2e
