// A hostile board's counter files: door users and an outsider attack the files molven counts and
// the files it makes beside them, each for real as its own user, while the board's owner runs
// molven. No attack sets a count, stops the board or makes a run hang: a count changes only
// through bytes appended to the counter file itself, whatever lies at a journal's name is left as
// it is and never applied, a reader cannot hold a run back past its bound, and something other
// than a regular file in place of a counter fails at once. Every other file keeps every byte.
//
// The board is the README's safe layout: the owner's directory, and the counters in a directory of
// the owner's that the doors' group may add files to (sticky).

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"
#include "e2e/real_users.h"
#include "support/emulator.h"

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// Door A's counter is over a page, so its rewrite makes a journal.
std::string doorA() {
  std::string bytes = "40\r\n";
  for (int n = 0; n < 1500; ++n) bytes += "1\r\n";
  return bytes;
}

/// The board of three doors, their counters in counters/.
const BoardBuilder kBoard = BoardBuilder("Hostile Board")
                                .door("Door A", "counters/a.cnt", doorA())
                                .door("Door B", "counters/b.cnt", crlf({"5", "2"}))
                                .door("Door C", "counters/c.cnt", crlf({"1", "3"}));
const std::string kConfiguration = kBoard.configuration();

/// `command` run by sh as `user`, in `directory` of the board (the board itself when empty): for
/// `Board::run`, or for `Board::start` as an attacker or a door at work beside the runs.
RunOptions shellAs(const RealUser& user, const std::string& command,
                   const std::string& directory = {}) {
  return {.user = user, .nativeBinary = "/bin/sh", .args = {"-c", command}, .directory = directory};
}

/// The name that `relpath`, a name something was moved aside to (NAME.molven-set-aside-XXXXXX),
/// was moved from; else `relpath` itself.
std::string movedFrom(const std::string& relpath) {
  const std::string mark = ".molven-set-aside-";
  const std::size_t at = relpath.rfind(mark);
  return at != std::string::npos && relpath.size() == at + mark.size() + 6 ? relpath.substr(0, at)
                                                                           : relpath;
}

/// What the board's run moved aside, of any kind, by the name it was moved from.
std::vector<std::string> movedAside(const Board& board) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(board.path())) {
    const std::string relpath = entry.path().lexically_relative(board.path()).string();
    if (movedFrom(relpath) != relpath) found.push_back(movedFrom(relpath));
  }
  std::sort(found.begin(), found.end());
  return found;
}

/// The regular files of the board up to 1 MiB, by relative path (a file moved aside by the name it
/// was moved from), with their bytes (a link is not followed; a larger file, never read, shows as
/// its size).
std::map<std::string, std::string> files(const Board& board) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(board.path())) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const std::string relpath = fs::relative(entry.path(), board.path()).string();
    found[movedFrom(relpath)] = entry.file_size() > (1u << 20)
                                    ? "size " + std::to_string(entry.file_size())
                                    : board.read(relpath);
  }
  return found;
}

/// The board of the README's safe layout, every file of the board's owner.
void writeBoard(const Board& board, const BoardUsers& users) {
  kBoard.write(board);
  for (const char* file : {"molven.cfg", "counters/a.cnt", "counters/b.cnt", "counters/c.cnt"}) {
    ASSERT_EQ(::chown(board.path(file).c_str(), users.owner.uid, users.doorsGroup), 0);
  }
  ASSERT_EQ(::chown(board.path().c_str(), users.owner.uid, users.owner.gid), 0);
  ASSERT_EQ(::chown(board.path("counters").c_str(), users.owner.uid, users.doorsGroup), 0);
  board.setMode("molven.cfg", 0644);
  for (const char* file : {"counters/a.cnt", "counters/b.cnt", "counters/c.cnt"}) {
    board.setMode(file, 0664);
  }
  board.setMode("counters", 03775);
}

/// The journal of door A's counter, forged: its real device, inode and size, and 9999 uses.
std::string forgedJournal(const Board& board) {
  struct stat status {};
  if (::stat(board.path("counters/a.cnt").c_str(), &status) != 0) throw std::runtime_error("stat");
  return "printf 'molven rewrite in place\\n%s %s %s 6\\n9999\\r\\n' " +
         std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
         std::to_string(status.st_size) + " > counters/.a.cnt.molven-journal";
}

/// Who makes an attack: a door user, the outsider, or -- for what the path rules would refuse
/// from anyone else -- a door program that runs as the board's owner.
enum class Who { Door1, Outsider, Owner };

const RealUser& user(Who who) {
  switch (who) {
    case Who::Door1: return boardUsers().door1;
    case Who::Outsider: return boardUsers().outsider;
    case Who::Owner: break;
  }
  return boardUsers().owner;
}

/// One attack: what root's sysop set up first, what the attacker plants before the run and does
/// during it, and what the run then does.
struct Attack {
  std::string name{};
  Who who = Who::Door1;
  std::function<std::string(const Board&)> plant{};  ///< a shell command, before the run
  std::string during{};                              ///< a shell command, while molven runs
  std::function<void(const Board&)> setUp{};         ///< by root, before the attack
  int status = 0;
  /// The counter files after the run; the rest of the board keeps every byte.
  std::map<std::string, std::string> counters = {
      {"counters/a.cnt", "1540\r\n"}, {"counters/b.cnt", "7\r\n"}, {"counters/c.cnt", "4\r\n"}};
  std::vector<std::string> unfixed{};     ///< counter files whose bytes the attack makes its own
  std::vector<std::string> setAside{};    ///< the journal names `--check` names as not molven's
  std::vector<std::string> movedAside{};  ///< what the run moves aside, every byte kept
  std::string note{};                     ///< what `--check` notes, when anything
  milliseconds atMost{5000};              ///< the run ends within this
  std::string laterA = "1541\r\n";        ///< door A's counter after a later night's run
};

std::vector<Attack> attacks() {
  const auto plant = [](std::string command) {
    return [command](const Board&) { return command; };
  };
  const std::string journal = "counters/.a.cnt.molven-journal";
  std::string allNames = "touch " + journal;
  for (int n = 1; n < 8; ++n) allNames += " " + journal + "-" + std::to_string(n);
  std::vector<std::string> all = {journal};
  for (int n = 1; n < 8; ++n) all.push_back(journal + "-" + std::to_string(n));
  const auto removeC = [](const Board& board) { fs::remove(board.path("counters/c.cnt")); };
  return {
      {.name = "ForgedJournal",
       .plant = forgedJournal,
       .setAside = {journal},
       .movedAside = {journal}},
      {.name = "EmptyJournal",
       .plant = plant("touch " + journal),
       .setAside = {journal},
       .movedAside = {journal}},
      {.name = "JournalLinkToTheConfiguration",
       .plant = plant("ln -s ../molven.cfg " + journal),
       .setAside = {journal},
       .movedAside = {journal}},
      {.name = "JournalFifo",
       .plant = plant("mkfifo " + journal),
       .setAside = {journal},
       .movedAside = {journal}},
      {.name = "JournalDirectory",
       .plant = plant("mkdir " + journal),
       .setAside = {journal},
       .movedAside = {journal}},
      {.name = "JournalHardLinkToAnotherCounter",
       .plant = plant("ln counters/b.cnt " + journal),
       .counters = {{"counters/a.cnt", "1540\r\n"},
                    {"counters/b.cnt", "7\r\n"},
                    {"counters/c.cnt", "4\r\n"},
                    {journal, "7\r\n"}},
       .setAside = {journal},
       .movedAside = {journal}},
      // The first is moved aside, and the journal written under its name.
      {.name = "EveryJournalNameTaken",
       .plant = plant(allNames),
       .setAside = all,
       .movedAside = {journal}},
      {.name = "SharedLockOnTheConfiguration",
       .who = Who::Outsider,
       .during = "exec flock -s molven.cfg sleep 30"},
      // No lease at once: each counted without one, not waited for, and not cut.
      {.name = "EveryCounterKeptOpenByAReader",
       .who = Who::Outsider,
       .during = "exec 3<counters/a.cnt 4<counters/b.cnt 5<counters/c.cnt; exec sleep 30",
       .counters = {{"counters/a.cnt", "1540\r\n" + std::string(doorA().size() - 6, '\0')},
                    {"counters/b.cnt", std::string("7\r\n\0\0\0", 6)},
                    {"counters/c.cnt", std::string("4\r\n\0\0\0", 6)}},
       .atMost = milliseconds(1000)},
      {.name = "SharedLockOnACounter",
       .who = Who::Outsider,
       .during = "exec flock -s counters/b.cnt sleep 30",
       .counters = {{"counters/a.cnt", "1540\r\n"},
                    {"counters/b.cnt", std::string("7\r\n\0\0\0", 6)},
                    {"counters/c.cnt", "4\r\n"}},
       .atMost = milliseconds(4000)},
      {.name = "FifoForACounter",
       .who = Who::Owner,
       .plant = plant("mkfifo counters/c.cnt"),
       .setUp = removeC,
       .status = 75,
       .counters = {{"counters/a.cnt", "1540\r\n"}, {"counters/b.cnt", "7\r\n"}}},
      // A socket cannot even be opened: no such device.
      {.name = "SocketForACounter",
       .who = Who::Owner,
       .plant = plant("python3 -c \"import socket; socket.socket(socket.AF_UNIX)"
                      ".bind('counters/c.cnt')\""),
       .setUp = removeC,
       .status = 68,
       .counters = {{"counters/a.cnt", "1540\r\n"}, {"counters/b.cnt", "7\r\n"}}},
      {.name = "DeviceNamedAsACounter",
       .setUp =
           [](const Board& board) {
             board.write("molven.cfg", kConfiguration.substr(0, kConfiguration.rfind("Door C")) +
                                           crlf({"Door C,/dev/zero"}));
             ::chown(board.path("molven.cfg").c_str(), boardUsers().owner.uid,
                     boardUsers().owner.gid);
           },
       .status = 75,
       .counters = {{"counters/a.cnt", "1540\r\n"},
                    {"counters/b.cnt", "7\r\n"},
                    {"counters/c.cnt", "1\r\n3\r\n"}}},
      {.name = "CounterMadeSparseAndHuge", .plant = plant("truncate -s 15T counters/b.cnt")},
      // Read as quickly where it may not be rewritten, which then ends the run at that door.
      {.name = "ReadOnlyCounterMadeSparseAndHuge",
       .who = Who::Owner,
       .plant = plant("truncate -s 15T counters/b.cnt && chmod 444 counters/b.cnt"),
       .status = 75,
       .counters = {{"counters/a.cnt", "1540\r\n"},
                    {"counters/b.cnt", "size 16492674416640"},
                    {"counters/c.cnt", "1\r\n3\r\n"}}},
      {.name = "CounterGrowingFasterThanItIsRead",
       .during = "while :; do printf '1\\r\\n1\\r\\n1\\r\\n1\\r\\n' >> counters/c.cnt; done",
       .unfixed = {"counters/c.cnt"}},
  };
}

class HostileCounters : public ::testing::TestWithParam<Attack> {};

TEST_P(HostileCounters, NeitherSetsACountNorStopsTheBoard) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const Attack& attack = GetParam();
  const BoardUsers& users = boardUsers();
  Board board;
  writeBoard(board, users);
  if (attack.setUp) attack.setUp(board);
  if (attack.plant) {
    ASSERT_EQ(board.run(shellAs(user(attack.who), attack.plant(board))).status, 0) << "the plant";
  }
  const RunOptions asOwner{.user = users.owner};
  RunOptions check = asOwner;
  check.args = {"--check"};

  const auto before = files(board);
  const RunResult checked = board.run(check);
  EXPECT_EQ(checked.status, attack.status) << checked.out;
  for (const std::string& name : attack.setAside) {
    EXPECT_NE(checked.out.find(board.path(name) + "\n"), std::string::npos)
        << "--check names " << name << "\n"
        << checked.out;
  }
  if (!attack.note.empty()) {
    EXPECT_NE(checked.out.find(attack.note), std::string::npos) << checked.out;
  }
  EXPECT_EQ(files(board), before) << "a check touches nothing";

  RunResult result;
  std::optional<milliseconds> took;
  {
    std::optional<BackgroundRun> attacker;
    if (!attack.during.empty()) {
      attacker.emplace(board.start(shellAs(user(attack.who), attack.during)));
      std::this_thread::sleep_for(milliseconds(200));  // at work before the run starts
    }
    const auto start = steady_clock::now();
    result = board.run(asOwner);
    took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  }
  EXPECT_EQ(result.status, attack.status) << result.out;
  EXPECT_LT(*took, attack.atMost) << "a run is never held up past its bounds";

  auto after = files(board);
  auto unchanged = before;
  for (const auto& [path, bytes] : attack.counters) {
    const bool unfixed =
        std::find(attack.unfixed.begin(), attack.unfixed.end(), path) != attack.unfixed.end();
    if (!unfixed) {
      EXPECT_TRUE(after[path] == bytes) << path << " holds " << after[path].substr(0, 40);
    }
    after.erase(path);
    unchanged.erase(path);
  }
  if (attack.status == 0) {
    EXPECT_TRUE(after.erase("doors.txt") && after.erase("doors.avt")) << "both bulletins written";
  }
  EXPECT_EQ(after, unchanged) << "every other file keeps every byte, and no file is left behind";
  EXPECT_EQ(movedAside(board), attack.movedAside);
  if (attack.status != 0) return;

  // A later night counts what was appended since, and nothing planted resets it.
  ASSERT_EQ(board.run(shellAs(users.door2, "printf '1\\r\\n' >> counters/a.cnt")).status, 0);
  const RunResult later = board.run(asOwner);
  EXPECT_EQ(later.status, 0) << later.out;
  EXPECT_EQ(board.read("counters/a.cnt"), attack.laterA);
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileCounters, ::testing::ValuesIn(attacks()),
                         [](const auto& row) { return row.param.name; });

/// A board in a directory of root's: molven.cfg is the owner's, and the counters, in root's sticky
/// directory that anyone may add to, are door 1's own (mode 0666, so the owner may rewrite them).
/// The path rules let a run reach them, and molven, not their owner, gets no lease on them. The
/// bulletins are the owner's, written in place.
void writeRootBoard(const Board& board, const std::map<std::string, std::string>& counters,
                    const std::string& configuration) {
  const BoardUsers& users = boardUsers();
  board.write("molven.cfg", configuration);
  for (const char* file : {"molven.cfg", "doors.txt", "doors.avt"}) {
    if (!board.exists(file)) board.write(file, "");
    ASSERT_EQ(::chown(board.path(file).c_str(), users.owner.uid, users.owner.gid), 0);
  }
  ::mkdir(board.path("counters").c_str(), 0755);
  board.setMode("counters", 01777);
  for (const auto& [name, bytes] : counters) {
    board.write("counters/" + name, bytes);
    ASSERT_EQ(::chown(board.path("counters/" + name).c_str(), users.door1.uid, users.door1.gid), 0);
    board.setMode("counters/" + name, 0666);
  }
}

/// The total a plain bulletin shows, or -1.
long plainTotal(const std::string& bulletin) {
  const std::string before = "a total of ";
  const std::size_t at = bulletin.find(before);
  return at == std::string::npos ? -1 : std::stol(bulletin.substr(at + before.size()));
}

// A door user swaps door B's counter for a hard link to door A's, and back, as fast as it can,
// while the owner runs the board again and again: no run counts one file for both doors. Each run
// counts two files (110 in all) or ends with 55, whatever moment the swap comes at.
TEST(HostileCountersRace, ACounterSwappedForAHardLinkToAnotherIsNeverCountedTwice) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  Board board;
  writeRootBoard(board, {{"a.cnt", "100\r\n"}, {"b.cnt", "10\r\n"}, {"b.orig", "10\r\n"}},
                 crlf({"Race Board", "doors.avt", "doors.txt", "2", "Door A,counters/a.cnt",
                       "Door B,counters/b.cnt"}));
  std::map<int, int> statuses;
  {
    const BackgroundRun swapper =
        board.start(shellAs(users.door1,
                            "umask 0; while :; do ln -f a.cnt x; mv -f x b.cnt;"
                            " cp b.orig y; mv -f y b.cnt; done",
                            "counters"));
    const auto end = steady_clock::now() + std::chrono::seconds(3);
    while (steady_clock::now() < end) {
      const RunResult result = board.run({.user = users.owner});
      ++statuses[result.status];
      if (result.status == 0) {
        const long total = plainTotal(board.read("doors.txt"));
        ASSERT_EQ(total, 110) << "one file counted for both doors";
      }
    }
  }
  for (const auto& [status, times] : statuses) {
    EXPECT_TRUE(status == 0 || status == 55) << times << " runs ended with " << status;
  }
  EXPECT_GT(statuses[0], 0) << "runs counted the board";
}

/// Lowers the kernel's lease-break-time for the life of the object, and puts it back. The setting
/// is the machine's: tests of both binaries may run at once, so each holds a lock of its own file
/// from before it reads the setting until after it has put it back.
class LeaseBreakTime {
 public:
  explicit LeaseBreakTime(int seconds)
      : lock_(
            ::open("/run/molven-tests-lease-break-time.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) throw std::runtime_error("lease-break lock");
    saved_ = read();
    write(std::to_string(seconds));
  }
  ~LeaseBreakTime() {
    write(saved_);
    ::close(lock_);
  }
  LeaseBreakTime(const LeaseBreakTime&) = delete;
  LeaseBreakTime& operator=(const LeaseBreakTime&) = delete;

 private:
  static constexpr const char* kPath = "/proc/sys/fs/lease-break-time";
  static std::string read() {
    std::ifstream in(kPath);
    std::string value;
    in >> value;
    return value;
  }
  static void write(const std::string& value) { std::ofstream(kPath) << value << "\n"; }
  int lock_;
  std::string saved_;
};

/// Whether the kernel lists a lease on the file at `path` (/proc/locks).
bool leaseHeldOn(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("LEASE") != std::string::npos && line.find(inode) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A door that opens its counter while molven holds it waits for the lease; past lease-break-time
// the kernel breaks the lease and the door appends while molven still reads. molven finds the
// lease gone before it cuts, and the door's uses stay for the next run.
TEST(HostileCountersLease, ALeaseTheKernelBreaksCostsNoUse) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  // Its door forks from a second thread while the run is forked: under user-mode emulation such a
  // child can hang before it executes anything.
  if (molven::testing::underEmulation()) {
    GTEST_SKIP() << "forks from two threads at once, which can hang under user-mode emulation";
  }
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const BoardUsers& users = boardUsers();
  const LeaseBreakTime lowered(1);
  Board board;
  writeBoard(board, users);
  board.write("molven.cfg",
              crlf({"Lease Board", "doors.avt", "doors.txt", "1", "Door C,counters/c.cnt"}));
  ASSERT_EQ(::chown(board.path("molven.cfg").c_str(), users.owner.uid, users.owner.gid), 0);
  std::string uses;
  for (int n = 0; n < 400; ++n) uses += "1\r\n";
  board.write("counters/c.cnt", uses);  // three reads, each slowed to take 0.6 s
  std::thread door([&] {
    const auto end = steady_clock::now() + std::chrono::seconds(10);
    while (!leaseHeldOn(board.path("counters/c.cnt")) && steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    board.run(shellAs(users.door1, "printf '1\\r\\n1\\r\\n' >> counters/c.cnt"));
  });
  const RunResult slowed =
      board.run({.user = users.owner,
                 .wrapper = {"strace", "-f", "-o", "/dev/null", "--inject=read:delay_exit=600000"},
                 .timeout = std::chrono::seconds(60)});
  door.join();
  EXPECT_EQ(slowed.status, 0) << slowed.out;
  const RunResult next = board.run({.user = users.owner});
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(board.read("counters/c.cnt"), "402\r\n") << "the door's two uses are counted";
}

// A second run waits for the first: the run lock is exclusive. The first run is slowed at its
// first fsync, which comes while it holds the lock.
TEST(HostileCountersLocks, ASecondRunWaitsForTheFirstToEnd) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const BoardUsers& users = boardUsers();
  Board board;
  writeBoard(board, users);
  steady_clock::time_point firstEnded;
  std::thread first([&] {
    board.run({.user = users.owner,
               .wrapper = {"strace", "-f", "-o", "/dev/null",
                           "--inject=fsync:delay_exit=1500000:when=1"}});
    firstEnded = steady_clock::now();
  });
  const auto end = steady_clock::now() + std::chrono::seconds(10);
  while (!board.exists(".molven.cfg.molven-lock") && steady_clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  std::this_thread::sleep_for(milliseconds(300));
  const RunResult second = board.run({.user = users.owner});
  const auto secondEnded = steady_clock::now();
  first.join();
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_GE(secondEnded, firstEnded) << "the second run went on while the first held the board";
}

// Where molven gets no lease, it holds the counter with an exclusive flock: a door that holds its
// counter locked (shared, here) while it appends keeps the count waiting until it lets go, so the
// count takes the door's use. Without a lease the file is not cut.
TEST(HostileCountersLocks, ADoorsLockOnItsCounterHoldsTheCountBack) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  Board board;
  writeRootBoard(board, {{"c.cnt", "1\r\n3\r\n"}},
                 crlf({"Lock Board", "doors.avt", "doors.txt", "1", "Door C,counters/c.cnt"}));
  const BackgroundRun door = board.start(
      shellAs(users.door1, "exec flock -s c.cnt sh -c 'sleep 0.6; printf \"1\\r\\n\" >> c.cnt'",
              "counters"));
  std::this_thread::sleep_for(milliseconds(100));
  const RunResult result = board.run({.user = users.owner});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(board.read("counters/c.cnt"), "5\r\n" + std::string(6, '\0'))
      << "counted after the door let go";
}

/// What the kernel's line of an flock on the file at `path` holds in /proc/locks, as grep reads it.
std::string lockedInodePattern(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("stat " + path);
  return "FLOCK.*:" + std::to_string(status.st_ino) + " ";
}

// The README's set-up leaves a counter empty. A door keeps it open (exec 7>>), so the owner's run
// gets no lease, and appends once the run holds the counter, just after the run took its size
// (each look at the counter's size is slowed): the run has read nothing, writes nothing over the
// door's line, and the next run counts the use.
TEST(HostileCountersLease, AnEmptyCounterADoorKeepsOpenKeepsTheDoorsUse) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const BoardUsers& users = boardUsers();
  Board board;
  writeBoard(board, users);
  board.write("molven.cfg",
              crlf({"Empty Board", "doors.avt", "doors.txt", "1", "Door C,counters/c.cnt"}));
  ASSERT_EQ(::chown(board.path("molven.cfg").c_str(), users.owner.uid, users.owner.gid), 0);
  board.write("counters/c.cnt", "");
  const std::string counter = board.path("counters/c.cnt");
  const BackgroundRun door = board.start(
      shellAs(users.door1, "exec 7>>counters/c.cnt; until grep -q '" + lockedInodePattern(counter) +
                               "' /proc/locks; do sleep 0.005; done; sleep 0.2;"
                               " printf '1\\r\\n' >&7; exec sleep 30"));
  std::this_thread::sleep_for(milliseconds(100));  // the door has it open
  const RunResult slowed =
      board.run({.user = users.owner,
                 .wrapper = {"strace", "-f", "-o", "/dev/null", "-P", counter, "-e", "trace=%fstat",
                             "-e", "inject=%fstat:delay_exit=600000"}});
  EXPECT_EQ(slowed.status, 0) << slowed.out;
  EXPECT_EQ(board.read("counters/c.cnt"), "1\r\n") << "the door's line, as the door wrote it";
  const RunResult next = board.run({.user = users.owner});
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(plainTotal(board.read("doors.txt")), 1) << "the door's use counted";
}

/// MOLVEN_SOAK_SECONDS, or `otherwise` when it is not set.
int soakSeconds(int otherwise) {
  const char* seconds = std::getenv("MOLVEN_SOAK_SECONDS");
  return seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : otherwise;
}

/// Whether `bytes` are `count` in record form and its line end, then zeros alone.
bool countThenZeros(const std::string& bytes, long count) {
  const std::string record = std::to_string(count) + "\r\n";
  return bytes.starts_with(record) &&
         bytes.find_first_not_of('\0', record.size()) == std::string::npos;
}

// Runs without a lease, one after another, while two door users append to the counters without a
// lock as fast as they can: runs by a user who owns none of the counters (the board in root's
// directory), and runs of the owner's while an outsider keeps every counter open. No use is lost
// or counted twice: a last run leaves each counter holding every use, and zeros after it. It runs
// 2 seconds each way (MOLVEN_SOAK_SECONDS for a longer soak); the doors pause a little after every
// 200 uses, so that a soak of minutes stays within the counts a Count holds exactly.
TEST(HostileCountersLoad, RunsWithoutALeaseLoseNoUseOfDoorsAppendingWithoutALock) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  const std::map<std::string, long> start = {{"a.cnt", 1540}, {"b.cnt", 7}, {"c.cnt", 4}};
  // Door 1 appends to a and b, door 2 to b and c.
  const std::vector<std::pair<const RealUser*, std::string>> appenders = {{&users.door1, "a.cnt"},
                                                                          {&users.door1, "b.cnt"},
                                                                          {&users.door2, "b.cnt"},
                                                                          {&users.door2, "c.cnt"}};
  for (const bool outsiderHoldsThemOpen : {false, true}) {
    SCOPED_TRACE(outsiderHoldsThemOpen ? "an outsider holds the counters open"
                                       : "a run by a user who owns no counter");
    Board board;
    if (outsiderHoldsThemOpen) {
      writeBoard(board, users);
    } else {
      writeRootBoard(board, {{"a.cnt", doorA()}, {"b.cnt", "5\r\n2\r\n"}, {"c.cnt", "1\r\n3\r\n"}},
                     kConfiguration);
    }
    Board logs;  // the appenders' counts and the stop mark, away from the board
    logs.setMode("", 0777);
    std::optional<BackgroundRun> reader;
    if (outsiderHoldsThemOpen) {
      reader.emplace(board.start(
          shellAs(users.outsider,
                  "exec 3<counters/a.cnt 4<counters/b.cnt 5<counters/c.cnt; exec sleep 600")));
    }
    std::vector<BackgroundRun> doors;
    for (std::size_t n = 0; n < appenders.size(); ++n) {
      doors.push_back(board.start(
          shellAs(*appenders[n].first, "n=0; while [ ! -e " + logs.path("stop") +
                                           " ]; do printf '1\\r\\n'"
                                           " >> counters/" +
                                           appenders[n].second +
                                           "; n=$((n+1));"
                                           " [ $((n % 200)) -ne 0 ] || sleep 0.01; done;"
                                           " echo $n > " +
                                           logs.path(std::to_string(n)))));
    }
    std::map<int, int> statuses;
    const auto end = steady_clock::now() + std::chrono::seconds(soakSeconds(2));
    while (steady_clock::now() < end) ++statuses[board.run({.user = users.owner}).status];
    logs.write("stop", "");
    for (BackgroundRun& door : doors) EXPECT_EQ(door.wait(), 0) << "a door failed";
    const RunResult last = board.run({.user = users.owner});
    ASSERT_EQ(last.status, 0) << last.out;
    std::map<std::string, long> uses = start;
    for (std::size_t n = 0; n < appenders.size(); ++n) {
      uses[appenders[n].second] += std::stol(logs.read(std::to_string(n)));
    }
    long appended = 0;
    for (const auto& [counter, count] : uses) {
      appended += count - start.at(counter);
      EXPECT_TRUE(countThenZeros(board.read("counters/" + counter), count))
          << counter << " should hold " << count << ": "
          << board.read("counters/" + counter).substr(0, 20);
    }
    for (const auto& [status, times] : statuses) {
      EXPECT_EQ(status, 0) << times << " runs ended with " << status;
    }
    EXPECT_GT(statuses[0], 0) << "runs counted the board";
    std::cout << "[ without a lease ] " << appended << " uses, " << statuses[0] << " runs\n";
  }
}

/// Runs the board as `options` say, and gives the run and how long it took.
std::pair<RunResult, milliseconds> timedRun(const Board& board, const RunOptions& options) {
  const auto start = steady_clock::now();
  RunResult result = board.run(options);
  return {result, std::chrono::duration_cast<milliseconds>(steady_clock::now() - start)};
}

// In a board directory of the owner's that the doors' group may add to (sticky), a door user
// takes all eight names of the run lock while the outsider holds a shared flock on molven.cfg:
// the first run moves the door user's file at the first name aside, every byte kept, and takes
// the name; no run, as root or as the owner, waits for the reader.
TEST(HostileCountersLocks, SquattedLockNamesAndAReadersFlockHoldNoRunBack) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  Board board;
  writeBoard(board, users);
  ASSERT_EQ(::chown(board.path().c_str(), users.owner.uid, users.doorsGroup), 0);
  board.setMode("", 01775);
  std::string squat = "true";
  for (int n = 0; n < 8; ++n) {
    const std::string name =
        ".molven.cfg.molven-lock" + (n == 0 ? std::string() : "-" + std::to_string(n));
    squat += " && echo door1 > " + name;
  }
  ASSERT_EQ(board.run(shellAs(users.door1, squat)).status, 0);
  const BackgroundRun reader =
      board.start(shellAs(users.outsider, "exec flock -s molven.cfg sleep 30"));
  std::this_thread::sleep_for(milliseconds(200));
  auto before = files(board);
  for (const RunOptions& options : {RunOptions{}, RunOptions{.user = users.owner}}) {
    const auto [result, took] = timedRun(board, options);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_LT(took, milliseconds(2000)) << "no wait for the reader";
  }
  EXPECT_EQ(movedAside(board), std::vector<std::string>{".molven.cfg.molven-lock"});
  auto after = files(board);
  for (auto* state : {&before, &after}) {
    for (const char* written :
         {"counters/a.cnt", "counters/b.cnt", "counters/c.cnt", "doors.txt", "doors.avt"}) {
      state->erase(written);
    }
  }
  EXPECT_EQ(after, before) << "the door user's files keep every byte";
  EXPECT_EQ(board.read("counters/b.cnt"), "7\r\n");
}

// Where the run may make no lock file (a directory of root's), it locks molven.cfg, which the
// owner may write, with the lock a lock file takes: the outsider's shared flock on molven.cfg
// holds neither a run nor a check back.
TEST(HostileCountersLocks, InRootsDirectoryAReadersFlockOnTheConfigurationHoldsNoRunBack) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  Board board;
  writeRootBoard(board, {{"c.cnt", "1\r\n3\r\n"}},
                 crlf({"Lock Board", "doors.avt", "doors.txt", "1", "Door C,counters/c.cnt"}));
  const BackgroundRun reader =
      board.start(shellAs(users.outsider, "exec flock -s molven.cfg sleep 30"));
  std::this_thread::sleep_for(milliseconds(200));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--check"}, {}}) {
    const auto [result, took] = timedRun(board, {.user = users.owner, .args = args});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_LT(took, milliseconds(2000)) << "no wait for the reader";
  }
  // Root's counter file takes no lease from the owner's run: the count and zeros, never cut.
  EXPECT_EQ(board.read("counters/c.cnt"), std::string("4\r\n\0\0\0", 6));
}

// In a sticky directory of root's where a door user took every lock name, a run locks molven.cfg
// itself, and so does a check: while a run holds that lock, a check waits for it as a run would,
// rather than saying at once what the board holds halfway through the run.
TEST(HostileCountersLocks, ACheckWaitsForARunThatLocksTheConfigurationInPlaceOfALockFile) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  Board board;
  writeRootBoard(board, {{"c.cnt", "1\r\n"}},
                 crlf({"Lock Board", "doors.avt", "doors.txt", "1", "Door C,counters/c.cnt"}));
  board.setMode("", 01777);
  std::string squat = "true";
  for (int n = 0; n < 8; ++n) {
    squat += " && echo door1 > .molven.cfg.molven-lock" + (n == 0 ? "" : "-" + std::to_string(n));
  }
  ASSERT_EQ(board.run(shellAs(users.door1, squat)).status, 0);
  const int held = ::open(board.path("molven.cfg").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(held >= 0 && lockAsARun(held)) << "the run's lock, taken as a run takes it";
  std::thread letGo([held] {
    std::this_thread::sleep_for(milliseconds(700));
    ::close(held);
  });
  const auto [result, took] = timedRun(board, {.user = users.owner, .args = {"--check"}});
  letGo.join();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_GE(took, milliseconds(600)) << "the check waited for the run's lock";
  board.setMode("", 0755);
}

// Two layouts where a reader holds runs back past the bound, checked side by side (each check waits
// the run's 10 s): a door user took every lock name in a sticky directory of root's, so a run locks
// molven.cfg itself, which the outsider holds a read lock on; and a lock file the owner made
// beforehand that others may open, which the outsider holds open and locked. Each check ends with
// the run's 70 and names what is at fault and how to mend it.
TEST(HostileCountersLocks, ACheckNamesWhatLetsAReaderHoldTheRunsBack) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  const std::string readLock =
      "exec python3 -c 'import fcntl, time; f = open(\"FILE\"); "
      "fcntl.lockf(f, fcntl.LOCK_SH); time.sleep(60)'";
  const auto lockedBy = [&](const Board& board, const std::string& file) {
    std::string command = readLock;
    command.replace(command.find("FILE"), 4, file);
    return std::make_unique<BackgroundRun>(board.start(shellAs(users.outsider, command)));
  };
  Board squatted;
  writeRootBoard(squatted, {{"c.cnt", "1\r\n"}},
                 crlf({"Lock Board", "doors.avt", "doors.txt", "1", "Door C,counters/c.cnt"}));
  squatted.setMode("", 01777);
  std::string squat = "true";
  for (int n = 0; n < 8; ++n) {
    squat += " && echo door1 > .molven.cfg.molven-lock" + (n == 0 ? "" : "-" + std::to_string(n));
  }
  ASSERT_EQ(squatted.run(shellAs(users.door1, squat)).status, 0);
  Board open;
  writeBoard(open, users);
  const std::string lock = ".molven.cfg.molven-lock";
  open.write(lock, "");
  ASSERT_EQ(::chown(open.path(lock).c_str(), users.owner.uid, users.owner.gid), 0);
  open.setMode(lock, 0644);
  const auto readers = std::make_pair(lockedBy(squatted, "molven.cfg"), lockedBy(open, lock));
  std::this_thread::sleep_for(milliseconds(300));
  RunResult checkOfOpen;
  std::thread side([&] { checkOfOpen = open.run({.user = users.owner, .args = {"--check"}}); });
  const RunResult checkOfSquatted = squatted.run({.user = users.owner, .args = {"--check"}});
  side.join();
  EXPECT_EQ(checkOfSquatted.status, 70) << checkOfSquatted.out;
  EXPECT_NE(checkOfSquatted.out.find("Why: Every name of the run lock beside molven.cfg holds a "
                                     "file another user made (owned by molven-door1)"),
            std::string::npos)
      << checkOfSquatted.out;
  EXPECT_NE(
      checkOfSquatted.out.find("install -o molven-bbs -m 600 /dev/null " + squatted.path(lock)),
      std::string::npos)
      << checkOfSquatted.out;
  EXPECT_EQ(checkOfOpen.status, 70) << checkOfOpen.out;
  EXPECT_NE(checkOfOpen.out.find("is the run lock, and users other than its owner may open it"),
            std::string::npos)
      << checkOfOpen.out;
  EXPECT_NE(checkOfOpen.out.find("Fix: chmod 600 " + open.path(lock)), std::string::npos)
      << checkOfOpen.out;
  squatted.setMode("", 0755);
}

// With no run under way, a check while the outsider holds a shared flock on molven.cfg says at
// once that a run would succeed, as a run then does.
TEST(HostileCountersLocks, ACheckWhileAReaderFlocksTheConfigurationSaysARunWouldSucceed) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  const BoardUsers& users = boardUsers();
  Board board;
  writeBoard(board, users);
  const BackgroundRun reader =
      board.start(shellAs(users.outsider, "exec flock -s molven.cfg sleep 30"));
  std::this_thread::sleep_for(milliseconds(200));
  const auto [check, took] = timedRun(board, {.user = users.owner, .args = {"--check"}});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("A run would succeed"), std::string::npos) << check.out;
  EXPECT_LT(took, milliseconds(2000)) << "no wait for the reader";
}

}  // namespace
}  // namespace molven::e2e
