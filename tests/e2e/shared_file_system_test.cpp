// A board on a file system that other machines may write, here a FUSE mount of a local
// directory (bindfs): --check tells which files lie there and what follows.

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

#include "e2e/board.h"

namespace molven::e2e {
namespace {

/// A bindfs mount of one directory of a board on another, unmounted when dropped.
class BindMount {
 public:
  // The mount point is created when it is missing. A bindfs that is absent or fails only leaves
  // mounted() false, so a test must check that before it uses the mount. Neither path may hold a
  // single quote, which would end the shell's quoting.
  BindMount(const std::string& source, const std::string& mountPoint) : mountPoint_(mountPoint) {
    std::filesystem::create_directories(mountPoint);
    mounted_ = std::system(("bindfs '" + source + "' '" + mountPoint + "'").c_str()) == 0;
  }
  // A copy would unmount the same mount point a second time.
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  ~BindMount() {
    // Only a mount that came up is undone; -z detaches it even while something still holds it
    // busy. The status is taken and dropped, as a destructor has no caller to tell.
    if (mounted_) [[maybe_unused]]
      const int status = std::system(("fusermount -u -z '" + mountPoint_ + "'").c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
};

TEST(SharedFileSystem, CheckNamesTheFileSystemAndWhatFollows) {
  Board board;
  board.write("served/molven.cfg",
              crlf({"Main Board", "doors.avt", "doors.txt", "2", "Door One,counters/one.cnt",
                    "Door Two,counters/two.cnt"}));
  board.write("served/counters/one.cnt", "1\r\n1\r\n");
  board.write("served/counters/two.cnt", "");
  board.write("served/doors.txt", "old\r\n");
  // Declared after `board`, so it is destroyed first and the mount is gone before the board is.
  const BindMount mount(board.path("served"), board.path("shared"));
  ASSERT_TRUE(mount.mounted()) << "needs bindfs and /dev/fuse";

  // The same files by their local path come first: the note must follow from the file system, not
  // from the board's contents.
  const RunResult local = board.run({.args = {"--check"}, .directory = "served"});
  EXPECT_EQ(local.status, 0) << local.out;
  EXPECT_EQ(local.out.find("network file system"), std::string::npos) << local.out;

  const RunResult shared = board.run({.args = {"--check"}, .directory = "shared"});
  EXPECT_EQ(shared.status, 0) << shared.out;
  // The empty two.cnt counts among the 2 counter files; doors.avt was never written, and the note
  // names the plain bulletin alone.
  EXPECT_NE(shared.out.find("\nNote: molven.cfg, 2 counter files and the plain bulletin of this "
                            "board lie on a network file system (fuse), which other machines may "
                            "write: a lease or an flock binds this machine's processes only, so "
                            "molven counts and rewrites the counter files there without a lease "
                            "and never cuts them; the run lock reaches the file server only where "
                            "the FUSE daemon carries locks to it"),
            std::string::npos)
      << shared.out;
  EXPECT_NE(shared.out.find("appends from several machines to one file can be lost by the file "
                            "system itself. Run molven on the file server, on the board's own "
                            "path there, and let one machine write each counter file.\n"),
            std::string::npos)
      << shared.out;
  // A counting run would have left the sum, 2, in place of these lines.
  EXPECT_EQ(board.read("served/counters/one.cnt"), "1\r\n1\r\n");
}

}  // namespace
}  // namespace molven::e2e
