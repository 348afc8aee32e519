// What --check says of a board whose files lie on file systems other machines may write: one note
// for each such file system, naming the board's files there and how far the run lock reaches.

#include "app/shared_board.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace molven {
namespace {

using testing::FakeHost;

/// A board in /board with its counters on two file systems and its bulletins in /pub.
FakeHost boardOnShares(std::map<std::string, std::string> shared) {
  FakeHost host;
  host.files["/board/molven.cfg"] =
      "Main Board\r\n/pub/doors.avt\r\n/pub/doors.txt\r\n3\r\n"
      "One,c1.cnt\r\nTwo,/nfs/c2.cnt\r\nThree,/nfs/c3.cnt\r\n";
  host.files["/board/c1.cnt"] = "1\r\n";
  host.files["/nfs/c2.cnt"] = "2\r\n";
  host.files["/nfs/c3.cnt"] = "";
  host.files["/pub/doors.txt"] = "old";
  host.sharedFileSystems = std::move(shared);
  return host;
}

TEST(SharedFileSystemNotes, NameEachFileSystemWithTheBoardFilesOnIt) {
  FakeHost host = boardOnShares({{"/nfs", "nfs"}, {"/pub", "fuse"}});
  const CheckResult result = checkBoard(host);
  ASSERT_FALSE(result.failure);
  const std::string notes = sharedFileSystemNotes(host, result);
  const std::string nfs =
      "Note: 2 counter files of this board lie on a network file system (nfs), which other "
      "machines may write: a lease or an flock binds this machine's processes only, so molven "
      "counts and rewrites the counter files there without a lease and never cuts them; the run "
      "lock, a lock of the open file, reaches the file server, which keeps runs on two machines "
      "apart; appends from several machines";
  const std::string fuse =
      "Note: the plain bulletin of this board lies on a network file system (fuse)";
  EXPECT_EQ(notes.find(nfs), 0u) << notes;
  EXPECT_NE(notes.find("\n" + fuse), std::string::npos) << notes;
  EXPECT_NE(notes.find("the run lock reaches the file server only where the FUSE daemon"),
            std::string::npos)
      << notes;
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 2) << notes;
}

TEST(SharedFileSystemNotes, NoneWhereEveryFileIsLocal) {
  FakeHost host = boardOnShares({});
  EXPECT_EQ(sharedFileSystemNotes(host, checkBoard(host)), "");
}

}  // namespace
}  // namespace molven
