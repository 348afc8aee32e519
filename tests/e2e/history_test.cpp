// The door history on the binary under test (molven --history FILE): over simulated days of a
// fixed clock (MOLVEN_RUN_TIME, in the time zone TZ gives), each run that ends normally appends
// its whole block and nothing else; a run that fails leaves the history as it was; a torn tail is
// cut before the next block; a history that is a link another user planted is refused like any
// unsafe step, before any counter file is touched; owner and mode are kept, and a new history is
// writable by its owner alone. Without the option a run writes what it always wrote.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "run,doors,door,name,counter_file,count\r\n";
/// 2026-12-25T02:00:00Z, the first simulated day's run.
constexpr long kChristmas = 1798164000;
constexpr long kDay = 86400;

/// A run of the board with the history `history` at moment `at` in time zone `zone`.
RunOptions historyRun(long at, const std::string& history = "history.csv",
                      const std::string& zone = "CET-1") {
  return {.env = {{"MOLVEN_RUN_TIME", std::to_string(at)}, {"TZ", zone}},
          .args = {"--history", history}};
}

/// One door of a board: its line in molven.cfg, its counter file and the history's fields for it.
struct Door {
  std::string line;     ///< "name,counter" as molven.cfg has it
  std::string counter;  ///< the counter file's path on the board
  std::string fields;   ///< the record's name and counter_file fields
};

struct Shape {
  const char* name;
  std::string doorCount;
  std::vector<Door> doors;
  int handled;  ///< the doors a run handles
};

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

std::vector<Shape> shapes() {
  return {
      {"OneDoor", "1", {{"Door One,one.cnt", "one.cnt", "Door One,one.cnt"}}, 1},
      {"NamesThatNeedQuotes",
       "3",
       {{"Say \"hi\" then go,one.cnt", "one.cnt", "\"Say \"\"hi\"\" then go\",one.cnt"},
        {"Mudlark,doors\\two.cnt", "doors/two.cnt", "Mudlark,doors\\two.cnt"},
        {"\"Caf\x82, Bar\",THREE.CNT", "THREE.CNT", "\"Caf\x82, Bar\",THREE.CNT"}},
       3},
      {"FewerDoorsHandledThanListed",
       "2.6",
       {{"First,one.cnt", "one.cnt", "First,one.cnt"},
        {"Second,two.cnt", "two.cnt", "Second,two.cnt"},
        {"Third,three.cnt", "three.cnt", "Third,three.cnt"}},
       2},
  };
}

class HistoryDays : public ::testing::TestWithParam<Shape> {};

// Day d adds d + door uses to each door, so every record's count is known: after days 1 to d,
// door i holds the sum of (k + i) for k = 1..d.
TEST_P(HistoryDays, EachRunAppendsItsWholeBlockStampedWithTheFixedClock) {
  const Shape& shape = GetParam();
  Board board;
  std::string configuration = crlf({"Main Board", "doors.avt", "doors.txt", shape.doorCount});
  for (const Door& door : shape.doors) {
    configuration += crlf({door.line});
    board.write(door.counter, "");
  }
  board.write("molven.cfg", configuration);
  std::string expected = kHeader;
  for (int day = 1; day <= 3; ++day) {
    for (std::size_t i = 0; i < shape.doors.size(); ++i) {
      std::string uses = board.read(shape.doors[i].counter);
      for (std::size_t use = 0; use < static_cast<std::size_t>(day) + i + 1; ++use) {
        uses += "1\r\n";
      }
      board.write(shape.doors[i].counter, uses);
    }
    const RunResult result = board.run(historyRun(kChristmas + (day - 1) * kDay));
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string stamp = "2026-12-" + std::to_string(24 + day) + "T03:00:00+01:00," +
                              std::to_string(shape.handled) + ",";
    for (int door = 1; door <= shape.handled; ++door) {
      const int count = day * (day + 1) / 2 + day * door;
      expected += stamp + std::to_string(door) + "," +
                  shape.doors[static_cast<std::size_t>(door - 1)].fields + "," +
                  std::to_string(count) + "\r\n";
    }
    EXPECT_EQ(board.read("history.csv"), expected) << "day " << day;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, HistoryDays, ::testing::ValuesIn(shapes()),
                         [](const auto& shape) { return std::string(shape.param.name); });

/// A board of two doors, with a use on each.
void writeBoard(const Board& board) {
  BoardBuilder()
      .door("Door One", "one.cnt", crlf({"1"}))
      .door("Door Two", "two.cnt", crlf({"1", "1.5"}))
      .write(board);
}

const std::string kEarlier = kHeader +
                             "2026-12-24T03:00:00+01:00,2,1,Door One,one.cnt,0\r\n"
                             "2026-12-24T03:00:00+01:00,2,2,Door Two,two.cnt,0\r\n";
const std::string kBlock =
    "2026-12-25T03:00:00+01:00,2,1,Door One,one.cnt,1\r\n"
    "2026-12-25T03:00:00+01:00,2,2,Door Two,two.cnt,2.5\r\n";

TEST(History, TheRunsTimeIsLocalWithItsOffset) {
  const std::vector<std::pair<std::string, std::string>> zones = {
      {"UTC0", "2026-12-25T02:00:00+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-12-25T03:00:00+01:00"},
      {"NST+3:30", "2026-12-24T22:30:00-03:30"},
      {"NPT-5:45", "2026-12-25T07:45:00+05:45"},
  };
  for (const auto& [zone, stamp] : zones) {
    Board board;
    writeBoard(board);
    ASSERT_EQ(board.run(historyRun(kChristmas, "history.csv", zone)).status, 0) << zone;
    EXPECT_EQ(board.read("history.csv").substr(kHeader.size(), stamp.size()), stamp) << zone;
  }
  Board summer;
  writeBoard(summer);
  ASSERT_EQ(summer.run(historyRun(kChristmas - 180 * kDay, "h.csv", zones[1].first)).status, 0);
  EXPECT_EQ(summer.read("h.csv").substr(kHeader.size(), 25), "2026-06-28T04:00:00+02:00");
}

// Everything but the history is what the same run without the option writes, byte for byte.
TEST(History, WithoutTheOptionARunWritesWhatItWrote) {
  Board plain;
  Board kept;
  writeBoard(plain);
  writeBoard(kept);
  const RunResult without = plain.run();
  const RunResult with = kept.run(historyRun(kChristmas, "logs/../history.csv"));
  ASSERT_EQ(with.status, 0) << with.out;
  EXPECT_EQ(without.status, 0);
  EXPECT_EQ(with.out, without.out);
  auto files = withoutDates(kept.snapshot());
  EXPECT_EQ(files["history.csv"], kHeader + kBlock);
  files.erase("history.csv");
  EXPECT_EQ(files, withoutDates(plain.snapshot()));
}

TEST(History, ATornTailIsCutBeforeTheNextBlock) {
  const std::vector<std::string> tails = {
      "2026-12-25T03:0",
      "2026-12-25T03:00:00+01:00,2,1,Door One,one.cnt,1\r\n",
      "2026-12-25T03:00:00+01:00,2,1,\"Door\r\n",
      std::string(700, '\0'),
  };
  for (const std::string& tail : tails) {
    Board board;
    writeBoard(board);
    board.write("history.csv", kEarlier + tail);
    const RunResult result = board.run(historyRun(kChristmas));
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(board.read("history.csv"), kEarlier + kBlock);
  }
}

// A run that fails -- at a counter, at a bulletin, or at the history itself -- leaves the
// history as it was, or missing; a history that cannot be kept stops the run before any counter
// file is touched.
TEST(History, AFailingRunWritesNoRecord) {
  struct Case {
    const char* name;
    std::function<void(const Board&)> spoil;
    std::string path;
    int status;
    bool countersTouched;
  };
  const auto removeTwo = [](const Board& b) { fs::remove(b.path("two.cnt")); };
  const auto earlier = [](const Board& b) { b.write("history.csv", kEarlier); };
  const std::vector<Case> cases = {
      {"a missing counter file",
       [&](const Board& b) {
         earlier(b);
         removeTwo(b);
       },
       "history.csv", 53, true},
      {"a missing counter file, no history yet", removeTwo, "history.csv", 53, true},
      {"a bulletin that is a directory",
       [&](const Board& b) {
         earlier(b);
         fs::create_directory(b.path("doors.avt"));
       },
       "history.csv", 75, true},
      {"a history that is no history", [](const Board& b) { b.write("history.csv", "1234\r\n"); },
       "history.csv", 54, false},
      {"a history that is a counter file",
       [](const Board& b) {
         b.write("molven.cfg", crlf({"Main Board", "doors.avt", "doors.txt", "2",
                                     "Door One,one.cnt", "Door Two,history.csv"}));
         b.write("history.csv", crlf({"1"}));
       },
       "history.csv", 55, false},
      {"a history in a missing directory", [](const Board&) {}, "nowhere/history.csv", 76, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    writeBoard(board);
    c.spoil(board);
    const bool existed = board.exists(c.path);
    const auto before = board.snapshot();
    const RunResult result = board.run(historyRun(kChristmas, c.path));
    EXPECT_EQ(result.status, c.status) << result.out;
    const auto after = board.snapshot();
    if (existed) {
      EXPECT_EQ(after.at(c.path), before.at(c.path));
    } else {
      EXPECT_FALSE(board.exists(c.path));
    }
    if (!c.countersTouched) {
      EXPECT_EQ(after, before) << "nothing is touched";
    }
  }
}

TEST(History, KeepsOwnerAndModeAndANewOneIsWritableByItsOwnerAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  const RealUser& door = boardUsers().door1;
  Board board;
  writeBoard(board);
  board.write("history.csv", kEarlier);
  ASSERT_EQ(::chown(board.path("history.csv").c_str(), door.uid, boardUsers().doorsGroup), 0);
  board.setMode("history.csv", 0664);
  ASSERT_EQ(board.run(historyRun(kChristmas)).status, 0);
  EXPECT_EQ(board.read("history.csv"), kEarlier + kBlock);
  struct stat status {};
  ASSERT_EQ(::stat(board.path("history.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, door.uid);
  EXPECT_EQ(status.st_gid, boardUsers().doorsGroup);
  EXPECT_EQ(status.st_mode & 07777, 0664u);

  RunOptions open = historyRun(kChristmas, "new.csv");
  open.wrapper = {"sh", "-c", "umask 0; exec \"$0\" \"$@\""};
  ASSERT_EQ(board.run(open).status, 0);
  ASSERT_EQ(::stat(board.path("new.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u) << "not writable by its group or others";
}

// The board's directory is root's; "logs/" belongs to a door user, who plants the history's name
// there as a link to a third party's file, in a directory only root may enter. The run, as root,
// refuses the step with 75 before any counter file is touched; the third party's file keeps every
// byte, and the check names the cause.
TEST(History, ALinkAnotherUserPlantedIsRefused) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const RealUser& door = boardUsers().door1;
  Board vault;
  vault.write("victim.csv", kEarlier);
  vault.setMode("", 0700);
  Board board;
  writeBoard(board);
  fs::create_directory(board.path("logs"));
  ASSERT_EQ(::chown(board.path("logs").c_str(), door.uid, door.gid), 0);
  fs::create_symlink(vault.path("victim.csv"), board.path("logs/history.csv"));
  ASSERT_EQ(::lchown(board.path("logs/history.csv").c_str(), door.uid, door.gid), 0);
  const auto before = board.snapshot();
  const RunResult result = board.run(historyRun(kChristmas, "logs/history.csv"));
  EXPECT_EQ(result.status, 75) << result.out;
  EXPECT_TRUE(isFailureReport(result.out, "Path/File access error")) << result.out;
  EXPECT_EQ(board.snapshot(), before) << "no counter file is touched";
  EXPECT_EQ(vault.read("victim.csv"), kEarlier);
  const RunResult check = board.run({.args = {"--check", "--history", "logs/history.csv"}});
  EXPECT_EQ(check.status, 75);
  EXPECT_NE(check.out.find("It stops at the history \"logs/history.csv\", before any counter file "
                           "is touched."),
            std::string::npos)
      << check.out;
  EXPECT_EQ(vault.read("victim.csv"), kEarlier);
}

TEST(History, CheckShowsWhereItIsAndHowManyRunsItHolds) {
  Board board;
  writeBoard(board);
  const auto line = [&] {
    const RunResult check = board.run({.args = {"--check", "--history", "history.csv"}});
    EXPECT_EQ(check.status, 0) << check.out;
    const std::size_t at = check.out.find("History:");
    return at == std::string::npos ? check.out
                                   : check.out.substr(at, check.out.find('\n', at) - at);
  };
  EXPECT_EQ(line(), "History:         history.csv, not made yet");
  EXPECT_FALSE(board.exists("history.csv")) << "a check makes nothing";
  ASSERT_EQ(board.run(historyRun(kChristmas)).status, 0);
  EXPECT_EQ(line(), "History:         history.csv, 1 run");
  ASSERT_EQ(board.run(historyRun(kChristmas + kDay)).status, 0);
  board.write("history.csv", board.read("history.csv") + "2026-12-27T03:00:00+01:00,2,1,Do");
  const auto before = board.snapshot();
  EXPECT_EQ(line(), "History:         history.csv, 2 runs") << "a torn tail is no run";
  EXPECT_EQ(board.snapshot(), before) << "a check cuts no torn tail";
}

}  // namespace
}  // namespace molven::e2e
