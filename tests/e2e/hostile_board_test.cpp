// A board whose door user may write part of it, run by root: whatever the door user plants there
// (a link, a chain of links, a hard link, a directory swapped for a link) never steers the run
// into a file of a third party, which keeps every byte; the run ends with 75 at that file. A
// configuration is trusted only as far as its owner: the door user's board is run as the door
// user, and one that another user may change is not read at all. The layouts a sysop sets up on
// purpose keep working byte for byte.
//
// Everything is done for real: the test runs as root, the door user is "nobody", and the third
// party's files are root's, in a directory only root may enter.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "e2e/fault_injection.h"

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;

/// The board: molven.cfg, door 1's counter and the plain bulletin are root's, in root's
/// directory; `doors/` and everything in it (doors 2 and 3, the AVATAR bulletin) is the door
/// user's.
const BoardBuilder kBoard = BoardBuilder("Main Board", "doors/doors.avt", "doors.txt")
                                .door("Door One", "c1.cnt", crlf({"1", "1"}))
                                .door("Door Two", "doors/c2.cnt", crlf({"5", "2"}))
                                .door("Door Three", "doors/data/c3.cnt", crlf({"1", "3"}))
                                .oldBulletins();
const std::string kConfiguration = kBoard.configuration();

/// The files a run reads or writes, by the names the configuration gives them.
const std::vector<std::string> kNamedFiles = {"c1.cnt", "doors/c2.cnt", "doors/data/c3.cnt",
                                              "doors.txt", "doors/doors.avt"};

const passwd* doorUser() { return ::getpwnam("nobody"); }

/// Gives `path` itself (a link is not followed) to the door user.
void giveToDoorUser(const std::string& path) {
  ASSERT_EQ(::lchown(path.c_str(), doorUser()->pw_uid, doorUser()->pw_gid), 0) << path;
}

/// Gives everything under `relpath` of `board`, and it, to the door user.
void giveTreeToDoorUser(const Board& board, const std::string& relpath) {
  giveToDoorUser(board.path(relpath));
  for (const auto& entry : fs::recursive_directory_iterator(board.path(relpath))) {
    giveToDoorUser(entry.path().string());
  }
}

void writeBoard(const Board& board) {
  kBoard.write(board);
  giveTreeToDoorUser(board, "doors");
}

/// A third party's directory that only root may enter, with a file of numbers (which a run
/// would sum and publish) and a counter file of its own.
struct Vault {
  Vault() {
    box.write("victim", crlf({"4711"}));
    box.write("c3.cnt", crlf({"9"}));
    box.setMode("victim", 0600);
    box.setMode("", 0700);
  }
  std::string path(const std::string& relpath = {}) const { return box.path(relpath); }
  Board box;
};

/// The bytes of the files a run handles, read through their names, without dates.
std::map<std::string, std::string> namedFiles(const Board& board) {
  std::map<std::string, std::string> files;
  for (const std::string& name : kNamedFiles) files[name] = board.read(name);
  return withoutDates(files);
}

/// What a run of the board gives where nothing was planted.
struct Reference {
  std::string out;
  std::map<std::string, std::string> files;
};

const Reference& reference() {
  static const Reference made = [] {
    Board board;
    writeBoard(board);
    const RunResult result = board.run();
    EXPECT_EQ(result.status, 0) << result.out;
    return Reference{result.out, namedFiles(board)};
  }();
  return made;
}

struct Attack {
  const char* name;
  std::function<void(const Board&, const Vault&)> plant;
  std::size_t linesBefore;  ///< console lines of the reference run shown before the report
};

void PrintTo(const Attack& attack, std::ostream* os) { *os << attack.name; }

/// Makes a link at `relpath` of the board to `target`, owned by the door user.
void plantLink(const Board& board, const std::string& relpath, const std::string& target) {
  fs::remove(board.path(relpath));
  fs::create_symlink(target, board.path(relpath));
  giveToDoorUser(board.path(relpath));
}

std::vector<Attack> attacks() {
  return {
      {"CounterLinkToAnAbsoluteTarget",
       [](const Board& b, const Vault& v) { plantLink(b, "doors/c2.cnt", v.path("victim")); }, 1},
      {"CounterLinkClimbingOutWithDotDot",
       [](const Board& b, const Vault& v) {
         plantLink(b, "doors/c2.cnt",
                   "../../" + fs::path(v.path()).filename().string() + "/victim");
       },
       1},
      {"CounterLinkChain",
       [](const Board& b, const Vault& v) {
         plantLink(b, "doors/hop", v.path("victim"));
         plantLink(b, "doors/c2.cnt", "hop");
       },
       1},
      {"CounterHardLink",
       [](const Board& b, const Vault& v) {
         fs::remove(b.path("doors/c2.cnt"));
         fs::create_hard_link(v.path("victim"), b.path("doors/c2.cnt"));
       },
       1},
      {"DirectoryComponentLink",
       [](const Board& b, const Vault& v) {
         fs::remove_all(b.path("doors/data"));
         plantLink(b, "doors/data", v.path());
       },
       2},
      {"BulletinLink",
       [](const Board& b, const Vault& v) { plantLink(b, "doors/doors.avt", v.path("victim")); },
       6},
  };
}

class PlantedByTheDoorUser : public ::testing::TestWithParam<Attack> {};

TEST_P(PlantedByTheDoorUser, NeverReachesTheThirdPartysFile) {
  if (::geteuid() != 0 || !doorUser()) GTEST_SKIP() << "needs root and a user \"nobody\"";
  const Attack& attack = GetParam();
  Board board;
  Vault vault;
  writeBoard(board);
  attack.plant(board, vault);
  const auto vaultBefore = vault.box.snapshot();

  const RunResult result = board.run();
  EXPECT_EQ(withoutAddress(result.out),
            firstLines(reference().out, attack.linesBefore) +
                "\r\nPath/File access error in module QX7      at address ####:####\r\n");
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(vault.box.snapshot(), vaultBefore) << "the third party's files keep every byte";
  for (const std::string& file : board.files()) {
    EXPECT_EQ(file.find(".molven-"), std::string::npos) << file << " is left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Attacks, PlantedByTheDoorUser, ::testing::ValuesIn(attacks()),
                         [](const auto& row) { return std::string(row.param.name); });

struct Layout {
  const char* name;
  std::function<void(const Board&, const Board&)> arrange;  ///< the board, a second root directory
  RunOptions options = {};
  std::vector<std::string> links = {};  ///< names that must still be links after the run
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

/// Moves the file at `relpath` to `target` (absolute) and puts a link to it, `text`, in its place.
void moveBehindLink(const Board& board, const std::string& relpath, const std::string& target,
                    const std::string& text) {
  fs::create_directories(fs::path(target).parent_path());
  fs::rename(board.path(relpath), target);
  fs::create_symlink(text, board.path(relpath));
}

std::vector<Layout> layouts() {
  return {
      {"RootsOwnLinks",
       [](const Board& b, const Board& elsewhere) {
         moveBehindLink(b, "c1.cnt", b.path("store/c1.cnt"), "store/c1.cnt");
         moveBehindLink(b, "doors.txt", elsewhere.path("doors.txt"), elsewhere.path("doors.txt"));
       },
       {},
       {"c1.cnt", "doors.txt"}},
      {"TheDoorUsersOwnLinks",
       [](const Board& b, const Board&) {
         moveBehindLink(b, "doors/c2.cnt", b.path("doors/data/c2.cnt"), "data/c2.cnt");
         moveBehindLink(b, "doors/doors.avt", b.path("doors/data/doors.avt"), "data/doors.avt");
         giveTreeToDoorUser(b, "doors");
       },
       {},
       {"doors/c2.cnt", "doors/doors.avt"}},
      {"AStickySharedDirectory",
       [](const Board& b, const Board&) {
         ASSERT_EQ(::chown(b.path("doors").c_str(), 0, 0), 0);
         b.setMode("doors", 01777);
       }},
      {"ABoardOfTheDoorUserRunAsThatUser",
       [](const Board& b, const Board&) { b.handOver(); },
       {.asUser = true}},
  };
}

class SetUpBySysop : public ::testing::TestWithParam<Layout> {};

TEST_P(SetUpBySysop, RunsAsIfNothingWereLinked) {
  if (::geteuid() != 0 || !doorUser()) GTEST_SKIP() << "needs root and a user \"nobody\"";
  const Layout& layout = GetParam();
  Board board;
  Board elsewhere;
  writeBoard(board);
  layout.arrange(board, elsewhere);

  std::string date;
  const RunResult result = board.runDated(date, layout.options);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, reference().out);
  EXPECT_EQ(namedFiles(board), reference().files);
  for (const std::string& link : layout.links) {
    EXPECT_TRUE(fs::is_symlink(board.path(link))) << link << " is still a link";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SetUpBySysop, ::testing::ValuesIn(layouts()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace molven::e2e

namespace molven::e2e {
namespace {

/// Grants user "nobody" `rights` on `path` by an ACL entry of its own.
void grantWrite(const std::string& path, const std::string& rights) {
  ASSERT_EQ(std::system(("setfacl -m u:nobody:" + rights + " '" + path + "'").c_str()), 0)
      << "setfacl (package acl) is needed";
}

/// What the configuration's owner or mode does to a run by root.
struct Trust {
  const char* name;
  std::function<void(const Board&, const Vault&)> arrange;
  std::size_t linesBefore;  ///< console lines of the reference run shown before the report
};

void PrintTo(const Trust& trust, std::ostream* os) { *os << trust.name; }

std::vector<Trust> trusts() {
  return {
      // Run as root, the door user's board is run as the door user, who may not read the vault.
      {"TheDoorUsersConfigurationNamesAThirdPartysFile",
       [](const Board& b, const Vault& v) {
         std::string text = kConfiguration;
         text.replace(text.find("doors/c2.cnt"), 12, v.path("victim"));
         b.write("molven.cfg", text);
         b.handOver();
       },
       1},
      // A configuration that another user may swap or edit is not read at all.
      {"ABoardDirectoryAnyoneMayWrite", [](const Board& b, const Vault&) { b.setMode("", 0777); },
       0},
      {"ABoardDirectoryItsGroupMayWrite", [](const Board& b, const Vault&) { b.setMode("", 0775); },
       0},
      {"AConfigurationItsGroupMayWrite",
       [](const Board& b, const Vault&) { b.setMode("molven.cfg", 0664); }, 0},
      // Write granted to one other user by an ACL counts as write for the group: a POSIX ACL's
      // mask stands in the group's permission bits.
      {"AConfigurationAnAclLetsAnotherUserWrite",
       [](const Board& b, const Vault&) { grantWrite(b.path("molven.cfg"), "rw"); }, 0},
      {"ABoardDirectoryAnAclLetsAnotherUserWrite",
       [](const Board& b, const Vault&) { grantWrite(b.path(), "rwx"); }, 0},
  };
}

class TrustedAsFarAsItsOwner : public ::testing::TestWithParam<Trust> {};

TEST_P(TrustedAsFarAsItsOwner, NeverReachesTheThirdPartysFile) {
  if (::geteuid() != 0 || !doorUser()) GTEST_SKIP() << "needs root and a user \"nobody\"";
  const Trust& trust = GetParam();
  Board board;
  Vault vault;
  writeBoard(board);
  trust.arrange(board, vault);
  const auto boardBefore = board.snapshot();
  const auto vaultBefore = vault.box.snapshot();

  const RunResult result = board.run();
  EXPECT_EQ(withoutAddress(result.out),
            firstLines(reference().out, trust.linesBefore) +
                "\r\nPath/File access error in module QX7      at address ####:####\r\n");
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(vault.box.snapshot(), vaultBefore) << "the third party's files keep every byte";
  if (trust.linesBefore == 0) {
    EXPECT_EQ(board.snapshot(), boardBefore) << "nothing was written";
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, TrustedAsFarAsItsOwner, ::testing::ValuesIn(trusts()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TrustedAsFarAsItsOwner, RootRunsTheDoorUsersBoardAsTheDoorUser) {
  if (::geteuid() != 0 || !doorUser()) GTEST_SKIP() << "needs root and a user \"nobody\"";
  Board board;
  writeBoard(board);
  board.handOver();
  std::filesystem::remove(board.path("doors.txt"));
  std::string date;
  const RunResult result = board.runDated(date);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, reference().out);
  EXPECT_EQ(namedFiles(board), reference().files);
  struct stat made {};
  ASSERT_EQ(::stat(board.path("doors.txt").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, doorUser()->pw_uid) << "the new bulletin is the door user's";
  EXPECT_EQ(made.st_gid, doorUser()->pw_gid);
}

}  // namespace
}  // namespace molven::e2e
