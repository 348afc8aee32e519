// Who may add to a counter file, and who may read a bulletin, stays as it was after a run: owner,
// group, permission bits, a POSIX ACL entry and a user extended attribute, on counter files
// (rewritten in place) and bulletins (replaced, or written in place where a replacement could not
// take them on). A run as root on a board handed to an unprivileged user, and a run by a member of
// the board's group who owns none of its files; and a hard-linked counter file counted through
// both its names.
//
// These need root (to hand files to other users) and setfacl; without them they are skipped.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"

namespace molven::e2e {
namespace {

/// What decides who may read and write a file.
struct Rights {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::map<std::string, std::string> attributes;  ///< every extended attribute, ACLs among them
  friend bool operator==(const Rights&, const Rights&) = default;
};

void PrintTo(const Rights& rights, std::ostream* os) {
  *os << rights.owner << ":" << rights.group << " " << std::oct << rights.mode << std::dec;
  for (const auto& [name, value] : rights.attributes)
    *os << " " << name << "(" << value.size() << ")";
}

Rights rightsOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path);
  Rights rights{status.st_uid, status.st_gid, status.st_mode & 07777, {}};
  std::string names(4096, '\0');
  const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
  for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);
       at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (size >= 0) rights.attributes[name] = value.substr(0, static_cast<std::size_t>(size));
  }
  return rights;
}

/// The files whose rights the tests watch.
const std::vector<std::string> kWatched = {"counters/lantern.cnt", "counters/heron.cnt",
                                           "doors.txt", "doors.avt"};

/// A board of two doors whose files (and directories) belong to `owner`:`group`, each file with
/// `mode`, an ACL entry giving user "bin" read and write, and the attribute user.door.
void writeBoard(const Board& board, uid_t owner, gid_t group, mode_t mode) {
  BoardBuilder("Reed Board")
      .door("Lantern Keep", "counters/lantern.cnt", crlf({"4", "1"}))
      .door("Heron Hollow", "counters/heron.cnt", crlf({"1"}))
      .oldBulletins()
      .write(board);
  for (const std::string& entry :
       {std::string(), std::string("counters"), std::string("molven.cfg")}) {
    ASSERT_EQ(::chown(board.path(entry).c_str(), owner, group), 0);
  }
  // The group may add files to the board's directory; it is sticky, as a directory of
  // molven.cfg that others may write must be, so that none of them can put another in its place.
  ASSERT_EQ(::chmod(board.path().c_str(), 01775), 0);
  ASSERT_EQ(::chmod(board.path("counters").c_str(), 0775), 0);
  for (const std::string& file : kWatched) {
    const std::string path = board.path(file);
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(std::system(("setfacl -m u:bin:rw '" + path + "'").c_str()), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.door", "kept", 4, 0), 0) << path;
  }
}

std::map<std::string, Rights> rightsOn(const Board& board) {
  std::map<std::string, Rights> rights;
  for (const std::string& file : kWatched) rights[file] = rightsOf(board.path(file));
  return rights;
}

/// Skips the test where files cannot be given away, or ACLs and user attributes set.
bool canSetRights() {
  if (::geteuid() != 0) return false;
  Board probe;
  probe.write("f", "");
  return std::system(("setfacl -m u:bin:rw '" + probe.path("f") + "' 2>/dev/null").c_str()) == 0 &&
         ::setxattr(probe.path("f").c_str(), "user.door", "kept", 4, 0) == 0;
}

TEST(Ownership, ARunAsRootKeepsEveryFilesOwnerGroupModeAclAndAttributes) {
  if (!canSetRights()) GTEST_SKIP() << "needs root, setfacl and user attributes";
  Board board;
  writeBoard(board, 65534, 65534, 0640);  // the board belongs to "nobody"
  const auto before = rightsOn(board);
  ASSERT_EQ(before.at("doors.txt").attributes.count("system.posix_acl_access"), 1u);
  const RunResult result = board.run();
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(rightsOn(board), before);
  EXPECT_EQ(board.read("counters/lantern.cnt"), "5\r\n");
  EXPECT_NE(board.read("doors.txt"), "old plain");
  EXPECT_NE(board.read("doors.avt"), "old avatar");
}

TEST(Ownership, ARunByAGroupMemberWhoOwnsNothingKeepsThemAllToo) {
  if (!canSetRights()) GTEST_SKIP() << "needs root, setfacl and user attributes";
  // The files belong to "daemon" and group nogroup, which is the group of "nobody", who runs it:
  // it may write them all, own none, and may not give a replacement away to daemon. molven.cfg
  // and the board's directory are root's, as a configuration trusted by a user who owns neither
  // must be.
  Board board;
  writeBoard(board, 1, 65534, 0664);
  ASSERT_EQ(::chown(board.path().c_str(), 0, 65534), 0);
  ASSERT_EQ(::chown(board.path("molven.cfg").c_str(), 0, 0), 0);
  const auto before = rightsOn(board);
  const RunResult result = board.run({.asUser = true});
  if (::testing::Test::IsSkipped()) return;
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(rightsOn(board), before);
  // Without a lease, the files are not cut: zeros stay where the old lines were.
  EXPECT_EQ(board.read("counters/lantern.cnt"), std::string("5\r\n\0\0\0", 6));
  EXPECT_EQ(board.read("counters/heron.cnt"), "1\r\n");
  EXPECT_NE(board.read("doors.txt"), "old plain");
  EXPECT_EQ(board.files(), (std::vector<std::string>{"counters/heron.cnt", "counters/lantern.cnt",
                                                     "doors.avt", "doors.txt", "molven.cfg"}));
}

TEST(Ownership, AHardLinkedCounterIsCountedThroughBothNamesAcrossRuns) {
  Board board;
  board.write("molven.cfg",
              crlf({"Reed Board", "doors.avt", "doors.txt", "1", "Lantern Keep,lantern.cnt"}));
  board.write("lantern.cnt", crlf({"3"}));
  std::filesystem::create_hard_link(board.path("lantern.cnt"), board.path("node2.cnt"));
  board.handOver();
  const auto append = [&](const std::string& file, const std::string& line) {
    board.write(file, board.read(file) + line);
  };
  append("node2.cnt", "1\r\n");
  append("lantern.cnt", "1\n");
  ASSERT_EQ(board.run({.asUser = true}).status, 0);
  if (::testing::Test::IsSkipped()) return;
  append("node2.cnt", "1\r\n");
  append("node2.cnt", "1\r\n");
  ASSERT_EQ(board.run({.asUser = true}).status, 0);
  EXPECT_EQ(board.read("lantern.cnt"), "7\r\n");
  struct stat one {
  }, two{};
  ASSERT_EQ(::stat(board.path("lantern.cnt").c_str(), &one), 0);
  ASSERT_EQ(::stat(board.path("node2.cnt").c_str(), &two), 0);
  EXPECT_EQ(one.st_ino, two.st_ino) << "both names still reach the same file";
  EXPECT_EQ(one.st_nlink, 2u);
}

}  // namespace
}  // namespace molven::e2e
