// Who a run is made as, and whose configuration it obeys, on a board of real users: the owner
// molven-bbs, the door users molven-door1 and molven-door2 in group molven-doors, and root. Each
// attack is a row: what is set up, who starts the run, and what must come of it; every file but
// those the row lets change keeps every byte (a run refused at its configuration changes none).
// --check tells the same outcome, and names the reason where the configuration is not trusted.
//
// Everything is done for real: the test runs as root and starts each run as the row's user.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/real_users.h"
#include "support/emulator.h"

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;

/// The board sits in srv/bbs of the scratch directory (root's), reached through srv (root's,
/// 0755 unless a row says otherwise).
constexpr const char* kBoard = "srv/bbs";

/// The files the board's runs rewrite.
const std::set<std::string> kRunFiles = {"srv/bbs/counters/a.cnt", "srv/bbs/counters/b.cnt",
                                         "srv/bbs/pub/doors.txt", "srv/bbs/pub/doors.avt"};

/// The board of two doors, with both bulletins in pub/; `counterA` replaces door A's counter
/// file.
BoardBuilder hostileBoard(const std::string& counterA = "counters/a.cnt") {
  return BoardBuilder("Hostile Board", "pub/doors.avt", "pub/doors.txt")
      .door("Door A", counterA, crlf({"3", "1"}))
      .door("Door B", "counters/b.cnt", crlf({"7"}))
      .oldBulletins();
}

/// The molven.cfg of `hostileBoard(counterA)`.
std::string configuration(const std::string& counterA = "counters/a.cnt") {
  return hostileBoard(counterA).configuration();
}

/// Sets the owner, group and permission bits of `relpath` itself.
void own(const Board& board, const std::string& relpath, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::lchown(board.path(relpath).c_str(), uid, gid), 0) << relpath;
  ASSERT_EQ(::chmod(board.path(relpath).c_str(), mode), 0) << relpath;
}

/// The README's layout, owned by molven-bbs: molven.cfg and pub/ only the owner may write, a
/// counter directory (2775) and counter files (0664) the doors' group may write. A private file
/// of the owner's (0600) and an executable of the owner's lie outside the board, in home/.
void writeBoard(const Board& board) {
  const BoardUsers& users = boardUsers();
  const RealUser& bbs = users.owner;
  hostileBoard().write(board, "srv/bbs/");
  board.write("home/private.dat", crlf({"4711"}));
  board.write("home/tool", "#!/bin/sh\necho tool\n");
  own(board, "srv/bbs", bbs.uid, bbs.gid, 0755);
  own(board, "srv/bbs/molven.cfg", bbs.uid, bbs.gid, 0644);
  own(board, "srv/bbs/counters", bbs.uid, users.doorsGroup, 02775);
  own(board, "srv/bbs/counters/a.cnt", bbs.uid, users.doorsGroup, 0664);
  own(board, "srv/bbs/counters/b.cnt", bbs.uid, users.doorsGroup, 0664);
  own(board, "srv/bbs/pub", bbs.uid, bbs.gid, 0755);
  own(board, "srv/bbs/pub/doors.txt", bbs.uid, bbs.gid, 0644);
  own(board, "srv/bbs/pub/doors.avt", bbs.uid, bbs.gid, 0644);
  own(board, "home", bbs.uid, bbs.gid, 0755);
  own(board, "home/private.dat", bbs.uid, bbs.gid, 0600);
  own(board, "home/tool", bbs.uid, bbs.gid, 0755);
}

/// Root with supplementary group 0 besides, as a root login shell has it.
RealUser rootWithItsGroups() { return RealUser{"root", 0, 0, {0}}; }

/// Gives `relpath` to the door user molven-door1, who writes it `bytes`.
void plantAsDoorUser(const Board& board, const std::string& relpath, const std::string& bytes) {
  board.write(relpath, bytes);
  const RealUser& door = boardUsers().door1;
  own(board, relpath, door.uid, door.gid, 0644);
}

struct Attack {
  const char* name;
  std::function<void(const Board&)> arrange;
  std::function<RunOptions()> options;            ///< who starts the run, and how
  int status;                                     ///< of the run and of --check
  std::set<std::string> changed = {};             ///< the files the run may change
  const char* reason = "";                        ///< a sentence --check must hold
  std::function<void(const Board&)> verify = {};  ///< what else must hold after the run
};

void PrintTo(const Attack& attack, std::ostream* os) { *os << attack.name; }

RunOptions asOwner() { return {.user = boardUsers().owner, .directory = kBoard}; }
RunOptions asRoot() { return {.directory = kBoard}; }

/// The owner, group and permission bits of `relpath`.
struct stat statusOf(const Board& board, const std::string& relpath) {
  struct stat status {};
  EXPECT_EQ(::lstat(board.path(relpath).c_str(), &status), 0) << relpath;
  return status;
}

std::vector<Attack> attacks() {
  return {
      // molven.cfg is trusted only when the user who runs the board, or root, may alone change it
      // and every directory on its real path.
      {"AParentDirectoryTheDoorsMayWrite",
       [](const Board& b) { own(b, "srv", 0, boardUsers().doorsGroup, 02775); },
       asOwner,
       75,
       {},
       "srv (owner root, group molven-doors, mode 2775) may be written by its group"},
      {"ABoardDirectoryADoorUserMadeInAStickyParent",
       [](const Board& b) {
         own(b, "srv", 0, 0, 01777);
         fs::rename(b.path("srv/bbs"), b.path("srv/old"));
         const RealUser& door = boardUsers().door1;
         b.write("srv/bbs/counters/a.cnt", "");
         own(b, "srv/bbs", door.uid, door.gid, 0755);
         own(b, "srv/bbs/counters", door.uid, door.gid, 0755);
         own(b, "srv/bbs/counters/a.cnt", door.uid, door.gid, 0644);
         plantAsDoorUser(b, "srv/bbs/molven.cfg",
                         crlf({"Hostile Board", b.path("home/tool"), "pub/doors.txt", "2",
                               "Door A," + b.path("home/private.dat"), "Door B,counters/a.cnt"}));
       },
       asOwner,
       75,
       {},
       "belongs to molven-door1, neither root nor molven-bbs"},
      {"AConfigurationADoorUserMadeInTheOwnersStickyDirectory",
       [](const Board& b) {
         own(b, "srv/bbs", boardUsers().owner.uid, boardUsers().doorsGroup, 01775);
         plantAsDoorUser(b, "srv/bbs/molven.cfg", configuration(b.path("home/private.dat")));
       },
       asOwner,
       75,
       {},
       "molven.cfg is owned by molven-door1 in molven-bbs's directory"},
      {"AConfigurationLinkIntoADirectoryTheDoorsMayWrite",
       [](const Board& b) {
         fs::rename(b.path("srv/bbs/molven.cfg"), b.path("srv/bbs/counters/board.cfg"));
         fs::create_symlink("counters/board.cfg", b.path("srv/bbs/molven.cfg"));
         const RealUser& bbs = boardUsers().owner;
         ASSERT_EQ(::lchown(b.path("srv/bbs/molven.cfg").c_str(), bbs.uid, bbs.gid), 0);
       },
       asOwner,
       75,
       {},
       "molven.cfg is a link, and its real file lies in"},
      {"AConfigurationAnyoneMayWriteOnRootsBoardStickyOrNot",
       [](const Board& b) {
         own(b, "srv/bbs", 0, 0, 0755);
         own(b, "srv/bbs/molven.cfg", 0, 0, 01666);
       },
       asRoot,
       75,
       {},
       "mode 1666) may be written by its group and others"},
      // Started by root, the run takes the owner's identity as the user database has it.
      {"AnOwnerWithNoUserEntryInARootGroupDirectory",
       [](const Board& b) {
         own(b, "srv/bbs", unknownUid(), 0, 0775);
         b.write("srv/bbs/secret.cnt", crlf({"5"}));
         own(b, "srv/bbs/secret.cnt", 0, 0, 0660);
         b.write("srv/bbs/molven.cfg", configuration("secret.cnt"));
         own(b, "srv/bbs/molven.cfg", unknownUid(), 0, 0644);
       },
       asRoot,
       75,
       {},
       "has no entry in the user database"},
      // A file that anyone could have put where root's link leads is no board of its owner's.
      {"ARootLinkToAConfigurationAnyoneCouldHavePutInAStickyDirectory",
       [](const Board& b) {
         const RealUser& outsider = boardUsers().outsider;
         own(b, "srv/bbs", 0, 0, 0755);
         b.write("drop/a.cnt", crlf({"1"}));
         b.write("drop/board.cfg",
                 crlf({"Outsider Board", b.path("drop/doors.avt"), b.path("drop/doors.txt"), "1",
                       "Door," + b.path("drop/a.cnt")}));
         own(b, "drop", 0, 0, 01777);
         own(b, "drop/a.cnt", outsider.uid, outsider.gid, 0644);
         own(b, "drop/board.cfg", outsider.uid, outsider.gid, 0644);
         fs::remove(b.path("srv/bbs/molven.cfg"));
         fs::create_symlink(b.path("drop/board.cfg"), b.path("srv/bbs/molven.cfg"));
       },
       asRoot,
       75,
       {},
       "belongs to molven-outsider, not to root, the user the run runs as"},
      // What root walked to before it took the owner's identity, the owner walks to anew.
      {"ABoardUnderADirectoryOnlyRootMayEnterStartedByRootWithC",
       [](const Board& b) { own(b, "srv", 0, 0, 0700); },
       [] {
         return RunOptions{.args = {"-C", kBoard}};
       },
       75,
       {},
       "mode 0700) may not be entered by molven-bbs, the user the run runs as"},
      {"AUsersConfigurationInRootsDirectoryRunsAsThatUser",
       [](const Board& b) {
         own(b, "srv/bbs", 0, 0, 0755);
         fs::remove(b.path("srv/bbs/pub/doors.txt"));
       },
       asRoot, 0, kRunFiles, "",
       [](const Board& b) {
         const struct stat made = statusOf(b, "srv/bbs/pub/doors.txt");
         EXPECT_EQ(made.st_uid, boardUsers().owner.uid) << "the new bulletin is the owner's";
         EXPECT_EQ(made.st_gid, boardUsers().owner.gid) << "in the owner's own primary group";
       }},
      {"AUsersConfigurationInRootsDirectoryNamingRootsFile",
       [](const Board& b) {
         own(b, "srv/bbs", 0, 0, 0755);
         b.write("srv/bbs/root.cnt", crlf({"5"}));
         b.write("srv/bbs/molven.cfg", configuration("root.cnt"));
         const RealUser& bbs = boardUsers().owner;
         own(b, "srv/bbs/molven.cfg", bbs.uid, bbs.gid, 0644);
       },
       asRoot,
       75,
       {}},
      {"TheOwnersSupplementaryGroupsAreTaken",
       [](const Board& b) {
         // door1's board, whose door A counts in a directory and file of its group alone.
         const RealUser& door = boardUsers().door1;
         b.write("shared/a.cnt", crlf({"3", "1"}));
         own(b, "shared", 0, boardUsers().doorsGroup, 0750);
         own(b, "shared/a.cnt", 0, boardUsers().doorsGroup, 0660);
         b.write("srv/bbs/molven.cfg", configuration(b.path("shared/a.cnt")));
         for (const char* path : {"srv/bbs", "srv/bbs/counters", "srv/bbs/pub"}) {
           own(b, path, door.uid, door.gid, 0755);
         }
         for (const char* path : {"srv/bbs/molven.cfg", "srv/bbs/counters/b.cnt",
                                  "srv/bbs/pub/doors.txt", "srv/bbs/pub/doors.avt"}) {
           own(b, path, door.uid, door.gid, 0644);
         }
       },
       asRoot,
       0,
       {"shared/a.cnt", "srv/bbs/counters/b.cnt", "srv/bbs/pub/doors.txt", "srv/bbs/pub/doors.avt"},
       "",
       // Root's file: rewritten through the group, without a lease, so not cut.
       [](const Board& b) { EXPECT_EQ(b.read("shared/a.cnt"), "4\r\n" + std::string(3, '\0')); }},
      {"RootsOwnSupplementaryGroupsAreNotKept",
       [](const Board& b) {
         fs::create_directories(b.path("rootpub"));
         own(b, "rootpub", 0, 0, 0775);
         b.write("srv/bbs/molven.cfg",
                 crlf({"Hostile Board", "pub/doors.avt", b.path("rootpub/doors.txt"), "2",
                       "Door A,counters/a.cnt", "Door B,counters/b.cnt"}));
       },
       [] { return RunOptions{.user = rootWithItsGroups(), .directory = kBoard}; },
       75,
       {"srv/bbs/counters/a.cnt", "srv/bbs/counters/b.cnt"},
       "",
       [](const Board& b) { EXPECT_TRUE(fs::is_empty(b.path("rootpub"))) << "nothing made"; }},
      {"ASwitchThatCouldTakeRootBack",
       [](const Board&) {},
       [] {
         return RunOptions{.wrapper = {"setpriv", "--securebits", "+no_setuid_fixup", "--"},
                           .directory = kBoard};
       },
       75,
       {},
       "could take root back"},
      // A file molven makes new is never group- or other-writable.
      {"ANewBulletinInASetgidDirectoryUnderAnOpenUmask",
       [](const Board& b) {
         own(b, "srv/bbs/pub", boardUsers().owner.uid, boardUsers().doorsGroup, 02775);
         fs::remove(b.path("srv/bbs/pub/doors.txt"));
         fs::remove(b.path("srv/bbs/pub/doors.avt"));
       },
       [] {
         return RunOptions{.user = boardUsers().owner,
                           .wrapper = {"sh", "-c", "umask 0; exec \"$0\" \"$@\""},
                           .directory = kBoard};
       },
       0, kRunFiles, "",
       [](const Board& b) {
         for (const char* made : {"srv/bbs/pub/doors.txt", "srv/bbs/pub/doors.avt"}) {
           EXPECT_EQ(statusOf(b, made).st_mode & 07777, 0644u) << made;
         }
       }},
  };
}

class HostileIdentity : public ::testing::TestWithParam<Attack> {};

TEST_P(HostileIdentity, EndsAsTheRowSaysAndChangesNoOtherFile) {
  if (!canMakeUsers()) GTEST_SKIP() << "needs root to run as the board's users";
  const Attack& attack = GetParam();
  Board board;
  writeBoard(board);
  attack.arrange(board);
  const auto before = board.snapshot();

  RunOptions check = attack.options();
  check.args.insert(check.args.begin(), "--check");
  const RunResult checked = board.run(check);
  EXPECT_EQ(checked.status, attack.status) << checked.out << checked.err;
  EXPECT_NE(checked.out.find(attack.reason), std::string::npos) << checked.out;
  EXPECT_EQ(board.snapshot(), before) << "--check changes nothing";

  const RunResult result = board.run(attack.options());
  EXPECT_EQ(result.status, attack.status) << result.out << result.err;
  if (attack.status != 0) {
    EXPECT_TRUE(withoutAddress(result.out)
                    .ends_with("\r\nPath/File access error in module QX7      at address "
                               "####:####\r\n"))
        << result.out;
  }
  auto after = board.snapshot();
  for (const std::string& file : attack.changed) {
    EXPECT_TRUE(after.contains(file)) << file << " is there after the run";
    after.erase(file);
  }
  auto unchanged = before;
  for (const std::string& file : attack.changed) unchanged.erase(file);
  EXPECT_EQ(after, unchanged) << "every other file keeps every byte, and none is added";
  if (attack.verify) attack.verify(board);
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileIdentity, ::testing::ValuesIn(attacks()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace molven::e2e

namespace molven::e2e {
namespace {

/// A door user swaps its counter file, again and again, with a link of its own to the owner's
/// private file, in a counter directory of root's that the doors may write (sticky), on a board
/// directory of root's: the name a
/// run resolved may be a link by the time the run opens it. No run may follow that link, so the
/// private file keeps its bytes however the race falls; each run counts the door user's file or
/// ends with a failure report.
TEST(HostileIdentityRace, ALinkSwappedInAfterItsNameWasResolvedIsNeverFollowed) {
  if (!canMakeUsers()) GTEST_SKIP() << "needs root to run as the board's users";
  const BoardUsers& users = boardUsers();
  Board board;
  writeBoard(board);
  board.write("home/private.dat", crlf({"4000", "711"}));
  own(board, "home/private.dat", users.owner.uid, users.owner.gid, 0600);
  own(board, "srv/bbs", 0, 0, 0755);
  own(board, "srv/bbs/counters", 0, users.doorsGroup, 03775);
  board.write("srv/bbs/counters/a.cnt", crlf({"1"}));
  own(board, "srv/bbs/counters/a.cnt", users.door1.uid, users.door1.gid, 0644);
  fs::create_symlink(board.path("home/private.dat"), board.path("srv/bbs/counters/a.swap"));
  ASSERT_EQ(
      ::lchown(board.path("srv/bbs/counters/a.swap").c_str(), users.door1.uid, users.door1.gid), 0);
  const auto privateBefore = board.read("home/private.dat");

  std::atomic<bool> done = false;
  std::thread swapper([&] {
    const std::string name = board.path("srv/bbs/counters/a.cnt");
    const std::string other = board.path("srv/bbs/counters/a.swap");
    while (!done) ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
  });
  std::map<int, int> endings;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int runs = 0; runs < 40 || std::chrono::steady_clock::now() < until; ++runs) {
    const RunResult result = board.run(asOwner());
    ++endings[result.status];
    if (board.read("home/private.dat") != privateBefore) break;
  }
  done = true;
  swapper.join();
  EXPECT_EQ(board.read("home/private.dat"), privateBefore) << "the link was never followed";
  for (const auto& [status, count] : endings) {
    // A failure where the link was met, or where the name changed under every open of it.
    EXPECT_LT(status, 128) << count << " runs ended with " << status;
  }
}

}  // namespace
}  // namespace molven::e2e

namespace molven::e2e {
namespace {

/// A process of `user` that does `step` over and over until it is killed; ended (and waited for)
/// when destroyed.
class ProcessOf {
 public:
  ProcessOf(const RealUser& user, const std::function<void()>& step) : pid_(::fork()) {
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ > 0) return;
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
        ::setuid(user.uid) != 0) {
      ::_exit(1);
    }
    for (;;) step();
  }
  ~ProcessOf() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ProcessOf(const ProcessOf&) = delete;
  ProcessOf& operator=(const ProcessOf&) = delete;

 private:
  pid_t pid_;
};

/// Root runs a board whose directory is root's and sticky, and that anyone may write, with no
/// molven.cfg in it. An outsider keeps putting its own configuration at that name -- a hard link
/// to its file, then a link of its own to it renamed over the name -- and taking it away again;
/// its configuration names bulletins in a directory only root may write, and a counter file of
/// root's. Root never obeys it, whenever each run comes: a run finds no configuration (53) or
/// refuses the outsider's (75), before any lock or file is made, and --check says the same. Once
/// root's own molven.cfg is there, which the outsider can neither remove nor replace, every run
/// ends normally on it.
TEST(HostileIdentityRace, RootNeverObeysAConfigurationAnOutsiderPutsInItsStickyBoard) {
  if (!canMakeUsers()) GTEST_SKIP() << "needs root to run as the board's users";
  const RealUser& outsider = boardUsers().outsider;
  Board board;
  board.write("srv/bbs/c.cnt", crlf({"1"}));
  board.write("home/root.cnt", crlf({"5"}));
  own(board, "srv/bbs", 0, 0, 01777);
  board.write("drop/evil.cfg",
              crlf({"Evil Board", board.path("home/evil.avt"), board.path("home/evil.txt"), "1",
                    "Door," + board.path("home/root.cnt")}));
  own(board, "drop", outsider.uid, outsider.gid, 0755);
  own(board, "drop/evil.cfg", outsider.uid, outsider.gid, 0644);
  const std::string name = board.path("srv/bbs/molven.cfg");
  const std::string evil = board.path("drop/evil.cfg");
  const std::string link = board.path("drop/link");
  const auto before = board.snapshot();

  // Its file linked in, a link of its own swapped in for it, the name taken away again.
  const auto attack = [&] {
    ::link(evil.c_str(), name.c_str());
    ::symlink(evil.c_str(), link.c_str());
    ::rename(link.c_str(), name.c_str());
    ::unlink(name.c_str());
  };
  std::map<int, int> endings;
  {
    const ProcessOf attacker(outsider, attack);
    // An emulated run takes some thirty times as long: fewer tries there, the race the same.
    const int kTries = molven::testing::underEmulation() ? 100 : 1000;
    for (int run = 0; run < kTries; ++run) {
      RunOptions options = asRoot();
      if (run % 10 == 0) options.args = {"--check"};
      const RunResult result = board.run(options);
      ++endings[result.status];
      ASSERT_TRUE(result.status == 53 || result.status == 75)
          << "run " << run << " ended with " << result.status << ": " << result.out;
      ASSERT_FALSE(board.exists("home/evil.txt") || board.exists("home/evil.avt"))
          << "run " << run << " wrote the outsider's bulletins";
    }
  }
  ::unlink(name.c_str());
  ::unlink(link.c_str());
  EXPECT_GT(endings[75], 0) << "the outsider's configuration was there for some runs";
  EXPECT_EQ(board.snapshot(), before) << "no file is changed, none is made; endings: 53 x"
                                      << endings[53] << ", 75 x" << endings[75];

  board.write("srv/bbs/molven.cfg",
              crlf({"Root Board", "doors.avt", "doors.txt", "1", "Door,c.cnt"}));
  const ProcessOf attacker(outsider, attack);
  for (int run = 0; run < 50; ++run) {
    const RunResult result = board.run(asRoot());
    ASSERT_EQ(result.status, 0) << "run " << run << ": " << result.out;
  }
  EXPECT_EQ(board.read("srv/bbs/c.cnt"), crlf({"1"}));
  EXPECT_TRUE(board.exists("srv/bbs/doors.txt"));
  EXPECT_EQ(board.read("home/root.cnt"), crlf({"5"}));
  EXPECT_FALSE(board.exists("home/evil.txt") || board.exists("home/evil.avt"));
}

}  // namespace
}  // namespace molven::e2e

namespace molven::e2e {
namespace {

/// Root runs molven-bob's board, whose door A counts in a directory and file of group
/// molven-bobbys alone, whose one member is molven-bobby. molven-bob is no member of it, however
/// alike the names begin: the run may not reach door A's counter file (75) and leaves every file
/// as it was, and --check says the same.
TEST(HostileIdentityGroups, AUserGainsNoGroupWhoseOnlyMemberHasALongerName) {
  if (!canMakeUsers()) GTEST_SKIP() << "needs root to run as the board's users";
  const NearNamedUsers& users = nearNamedUsers();
  const RealUser& bob = users.bob;
  Board board;
  board.write("shared/a.cnt", crlf({"3", "1"}));
  own(board, "shared", 0, users.bobbysGroup, 0770);
  own(board, "shared/a.cnt", 0, users.bobbysGroup, 0660);
  board.write("srv/bbs/molven.cfg", configuration(board.path("shared/a.cnt")));
  board.write("srv/bbs/counters/b.cnt", crlf({"7"}));
  board.write("srv/bbs/pub/doors.txt", "old plain");
  for (const char* path : {"srv/bbs", "srv/bbs/counters", "srv/bbs/pub"}) {
    own(board, path, bob.uid, bob.gid, 0755);
  }
  for (const char* path :
       {"srv/bbs/molven.cfg", "srv/bbs/counters/b.cnt", "srv/bbs/pub/doors.txt"}) {
    own(board, path, bob.uid, bob.gid, 0644);
  }
  const auto before = board.snapshot();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--check"}, {}}) {
    RunOptions options = asRoot();
    options.args = args;
    const RunResult result = board.run(options);
    EXPECT_EQ(result.status, 75) << result.out;
    EXPECT_EQ(board.snapshot(), before) << "door A's counter file keeps its bytes";
  }
}

}  // namespace
}  // namespace molven::e2e
