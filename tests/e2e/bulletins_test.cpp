// The plain and the AVATAR bulletin, on the real binary, byte for byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <filesystem>
#include <memory>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

const std::string P = "\x16\x01\x10";  // the colour prefix
std::string sp(std::size_t n) { return std::string(n, ' '); }

// Gives `board` the doors `names`; door i's counter file holds `ones[i]` ones, CR LF each.
void fill(const Board& board, const std::vector<std::string>& names, const std::vector<int>& ones) {
  // The names go in double quotes, so an empty name or one with a comma still reads as one field.
  // A 0 in `ones` leaves an existing, empty counter file, and `ones` needs an entry for every
  // name, since it is indexed beside `names`.
  BoardBuilder builder;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string counts;
    for (int n = 0; n < ones[i]; ++n) counts += "1\r\n";
    builder.door("\"" + names[i] + "\"", "c" + std::to_string(i + 1) + ".cnt", counts);
  }
  builder.write(board);
}

// clang-format off
std::string plainHead(const std::string& date) {
  // Every line, the last included, ends in CR LF, so a test adds head, rows and tail together with
  // nothing between them. The date is the one runDated hands back, which keeps the comparison true
  // across midnight.
  return crlf({sp(22) + "MOLVEN V.10\xE1   @Quillpond", sp(20) + "By Tavin Orloquist (1:999/999)", " ",
               " ", " ", "        These are the number of times that the Doors",
               "    have been used as of " + date + " at Main Board:", " ", " ",
               sp(24) + "DOOR USAGE COUNTER", sp(24) + "~~~~~~~~~~~~~~~~~~", " "});
}
std::string plainTail(const std::string& total) {
  // `total` comes with the space on each side of the number: " 9 " gives "a total of  9 times!",
  // two spaces before the digit and one after.
  return crlf({sp(18) + std::string(29, '-') + " ",
               "            Doors have been used a total of " + total + "times!"});
}
std::string avatarHead(const std::string& date) {
  // Some literals are split after a colour byte because a hexadecimal escape takes every
  // hexadecimal digit that follows: "\x82By" would read the B as part of the escape, and a 1 or a
  // D in that place would go the same way.
  return crlf({"\x0C",
               sp(22) + P + "\x8E" "MOLVEN V.10" + P + "\x86\xE1   " + P + "\x89@" + P + "\x8BQuillpond",
               sp(20) + P + "\x82" "By" + P + "\x8D Tavin Orloquist(" + P + "\x8C" "1:999/999" + P + "\x8D)",
               "", "", "",
               P + "\x8E        These are the number of times that the" + P + "\x89 Doors",
               P + "\x8E    have been used as of " + P + "\x8B" + date + P + "\x8E at " + P + "\x8DMain Board",
               "", "", sp(24) + P + "\x8C" "DOOR USAGE COUNTER", sp(24) + P + "\x8A~~~~~~~~~~~~~~~~~~", ""});
}
std::string avatarTail(const std::string& total) {
  // Unlike in the plain tail, the rule has no space at its end, and " times!" brings its own
  // space, since a colour change stands between it and the space that closes the number.
  return crlf({sp(18) + P + "\x83" + std::string(29, '-'),
               P + "\x8F            Doors have been used a total of " + P + "\x8C\x16\x02" + total + P +
                   "\x8F times!"});
}

TEST(Bulletins, TheTypicalRunByteForByte) {
  Board board;
  fill(board, {"Door One", "Door Two"}, {2, 0});
  // Replaces the empty file fill made: 5 + 1 + 1 = 7, so a first line that holds an earlier count
  // is added up like any other. With door 1's two ones the total is 9.
  board.write("c2.cnt", crlf({"5", "1", "1"}));
  std::string date;
  const RunResult result = board.runDated(date);
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(board.read("doors.txt"), plainHead(date) +
                                         crlf({sp(18) + "Door One" + sp(19) + " 2 ",
                                               sp(18) + "Door Two" + sp(19) + " 7 "}) +
                                         plainTail(" 9 "));
  EXPECT_EQ(board.read("doors.avt"), avatarHead(date) +
                                         crlf({sp(18) + P + "\x89" "Door One" + sp(19) + " 2 ",
                                               sp(18) + P + "\x8F" "Door Two" + sp(19) + " 7 "}) +
                                         avatarTail(" 9 "));
  EXPECT_EQ(result.out, crlf({" 1 ", " 1 ", "Door One" + sp(6) + " 2 ", "Door Two" + sp(6) + " 7 "}));
  EXPECT_EQ(board.files(), (std::vector<std::string>{"c1.cnt", "c2.cnt", "doors.avt", "doors.txt",
                                                     "molven.cfg"}));
}
// clang-format on

TEST(Bulletins, TheWorkedLineAndTotal) {
  Board board;
  fill(board, {"Reed Tiles", "Other"}, {42, 81});
  std::string date;
  ASSERT_EQ(board.runDated(date).status, 0);
  const std::string plain = board.read("doors.txt");
  const std::size_t name = plain.find("Reed Tiles");
  ASSERT_NE(name, std::string::npos);
  const std::size_t lineStart = plain.rfind('\n', name) + 1;
  EXPECT_EQ(plain.substr(lineStart, plain.find("\r\n", name) - lineStart),
            sp(18) + "Reed Tiles" + sp(17) + " 42 ");
  // find_first_of gives an offset from 0, so 1 is added for a column from 1: 18 spaces, 27 bytes
  // of name field and the sign's space fill columns 1 to 46.
  EXPECT_EQ(plain.find_first_of("0123456789", name) - lineStart + 1, 47u)
      << "the count's first digit stands in column 47";
  EXPECT_NE(plain.find("a total of  123 times!\r\n"), std::string::npos);
}

TEST(Bulletins, NoDoors) {
  Board board;
  fill(board, {}, {});
  std::string date;
  const RunResult result = board.runDated(date);
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(board.read("doors.txt"), plainHead(date) + plainTail(" 0 "));
  EXPECT_EQ(board.read("doors.avt"), avatarHead(date) + avatarTail(" 0 "));
  EXPECT_EQ(result.out, "") << "nothing is echoed";
}

TEST(Bulletins, NamesAreLinedUpUpTo27Bytes) {
  const std::string name27(27, 'n');
  Board board;
  fill(board, {"", name27, "Caf\x82 \xB0\xB1\xB2"}, {1, 2, 3});
  std::string date;
  const RunResult result = board.runDated(date);
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(board.read("doors.txt"), plainHead(date) +
                                         crlf({sp(18) + sp(27) + " 1 ", sp(18) + name27 + " 2 ",
                                               sp(18) + "Caf\x82 \xB0\xB1\xB2" + sp(19) + " 3 "}) +
                                         plainTail(" 6 "));
  // Skips three lines of 5 bytes, " 1 " and CR LF, one for each door, before the names are echoed.
  // The echo's zones are 14 wide: an empty name puts its number at 14, 27 bytes put it at 28.
  EXPECT_EQ(result.out.substr(15),
            crlf({sp(14) + " 1 ", name27 + sp(1) + " 2 ", "Caf\x82 \xB0\xB1\xB2" + sp(6) + " 3 "}))
      << "echo: an empty name and a 27-byte name move to the next zone";
}

// A bulletin is published only whole: a 28-byte name ends the run at its row (the failure
// matrix shows it on a board with old bulletins), and where there was no plain bulletin, none is
// left, nor any replacement.
TEST(Bulletins, A28ByteNameLeavesNoPlainBulletinWhereThereWasNone) {
  Board board;
  fill(board, {"Door One", std::string(28, 'n')}, {1, 1});
  const RunResult result = board.run();
  EXPECT_EQ(result.status, 5);
  EXPECT_FALSE(board.exists("doors.txt"));
  EXPECT_EQ(board.read("c2.cnt"), "1\r\n") << "the counter files were already rewritten";
  EXPECT_EQ(board.files(), (std::vector<std::string>{"c1.cnt", "c2.cnt", "molven.cfg"}))
      << "no replacement is left behind";
}

TEST(Bulletins, DoorColoursCycleThroughSeven) {
  std::vector<std::string> names;
  for (int i = 1; i <= 15; ++i) names.push_back("D" + std::to_string(i));
  Board board;
  fill(board, names, std::vector<int>(15, 1));
  std::string date;
  ASSERT_EQ(board.runDated(date).status, 0);
  const std::string avatar = board.read("doors.avt");
  const char colours[] = "\x89\x8F\x8C\x8D\x8B\x8A\x8E";
  for (int i = 1; i <= 15; ++i) {
    const std::string name = "D" + std::to_string(i);
    // Door 8 must take door 1's colour again, and 15 doors pass that wrap twice. Padding, number
    // and line ends are part of the text sought, so D1 cannot be found inside D10's row.
    const std::string line =
        "\r\n" + sp(18) + P + colours[(i - 1) % 7] + name + sp(27 - name.size()) + " 1 \r\n";
    EXPECT_NE(avatar.find(line), std::string::npos) << "door " << i;
  }
}

TEST(Bulletins, ConsoleEchoZones) {
  Board board;
  fill(board, {"Reed Tiles", "Fourteen bytes"}, {42, 1});
  const RunResult result = board.run();
  ASSERT_EQ(result.status, 0);
  const std::string echo = result.out.substr(result.out.find("Reed Tiles"));
  // A 10-byte name is padded to 14; a name of exactly 14 bytes fills its zone, so its number goes
  // to the one after, at 28.
  EXPECT_EQ(echo, crlf({"Reed Tiles" + sp(4) + " 42 ", "Fourteen bytes" + sp(14) + " 1 "}));
  EXPECT_EQ(echo.find(" 42"), 14u) << "sign position at column 14";
}

// A plain bulletin with a second name is written in place, so that both names keep showing it. On
// a disk with no room for the new bulletin, which is longer than a page, the run ends with
// "Disk full" before a byte of it is written: both names keep the old bulletin whole.
TEST(Bulletins, AHardLinkedBulletinOnAFullDiskKeepsItsOldBytes) {
  Board board;
  const std::string disk = board.path("disk");
  std::filesystem::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (it needs root)";
  }
  // Serves as a scope guard: the unmount runs on every return from here on, a failed assertion's
  // included, and before `board` is destroyed, because it was declared later. The Board can then
  // remove the directory.
  const std::unique_ptr<const char, void (*)(const char*)> mounted(
      disk.c_str(), [](const char* at) { ::umount2(at, MNT_DETACH); });
  std::vector<std::string> names;
  std::vector<int> ones;
  for (int door = 1; door <= 100; ++door) {  // some 45 bytes a row: the bulletin is over a page
    names.push_back("Door " + std::to_string(door));
    ones.push_back(1);
  }
  fill(board, names, ones);
  // files() hands back a finished list before the loop writes anything, so the copies under disk/
  // are not copied again.
  for (const std::string& file : board.files()) {
    board.write("disk/" + file, board.read(file));
    std::filesystem::remove(board.path(file));
  }
  board.write("disk/doors.txt", "old plain\r\n");
  std::filesystem::create_hard_link(disk + "/doors.txt", disk + "/doors.lnk");
  // The disk is filled last, as the copies, the old bulletin and the link need room themselves.
  fillFileSystem(disk + "/filler");
  const RunResult run = board.run({.args = {"-C", "disk"}});
  EXPECT_EQ(run.status, 61) << run.out;
  EXPECT_EQ(board.read("disk/doors.txt"), "old plain\r\n");
  EXPECT_EQ(board.read("disk/doors.lnk"), "old plain\r\n");
}

}  // namespace
}  // namespace molven::e2e
