// The safe walk's directories: each is walked to once and gone on from as it was found then, and
// only a few are kept open however many a run reaches.

#include "host/posix/safe_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace molven::host {
namespace {

namespace fs = std::filesystem;

/// A scratch directory, removed with everything in it when the test ends.
class Scratch {
 public:
  Scratch()
      : root_(fs::canonical(fs::temp_directory_path()) /
              ("safe-path-" + std::to_string(::getpid()))) {
    fs::create_directories(root_);
  }
  ~Scratch() { fs::remove_all(root_); }
  /// Writes `bytes` as the file `relpath`, making its directories.
  std::string write(const std::string& relpath, const std::string& bytes) const {
    const fs::path path = root_ / relpath;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << bytes;
    return path.string();
  }
  fs::path path(const std::string& relpath) const { return root_ / relpath; }

 private:
  fs::path root_;
};

/// How many descriptors this process has open.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

/// The bytes of the target `path` reaches, read through the directory the walk kept.
std::string readThroughWalk(WalkedDirectories& walked, const std::string& path) {
  RealTarget target;
  EXPECT_EQ(walked.resolve(path, target), Refusal::None);
  Descriptor opened;
  struct stat status {};
  EXPECT_EQ(openRealTarget(target, O_RDONLY, opened, status), Refusal::None);
  char bytes[64] = {};
  const ssize_t got = ::read(opened.get(), bytes, sizeof bytes);
  return std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
}

TEST(SafePath, ADirectoryWalkedToOnceIsGoneOnFromUntilTheWalksAreForgotten) {
  const Scratch scratch;
  WalkedDirectories walked;
  const std::string counter = scratch.write("doors/c.cnt", "first");
  EXPECT_EQ(readThroughWalk(walked, counter), "first");
  // Its name now leads to another directory: the run goes on in the one it walked to.
  fs::rename(scratch.path("doors"), scratch.path("moved"));
  scratch.write("doors/c.cnt", "second");
  EXPECT_EQ(readThroughWalk(walked, counter), "first");
  walked.forget();
  EXPECT_EQ(readThroughWalk(walked, counter), "second");
}

TEST(SafePath, AtMostEightDirectoriesAreKeptOpenHoweverManyAreReached) {
  const Scratch scratch;
  const std::size_t before = openDescriptors();
  WalkedDirectories walked;
  for (int door = 0; door < 20; ++door) {
    const std::string counter = scratch.write("door" + std::to_string(door) + "/c.cnt", "1");
    RealTarget target;
    ASSERT_EQ(walked.resolve(counter, target), Refusal::None);
    ASSERT_TRUE(target.exists);
  }
  EXPECT_LE(openDescriptors(), before + 8);
  EXPECT_GE(openDescriptors(), before + 1) << "the directories reached last stay open";
}

}  // namespace
}  // namespace molven::host
