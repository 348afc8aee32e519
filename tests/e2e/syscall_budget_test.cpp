// The system calls a run makes on its files, counted from strace's record of it: a counter file
// costs one look at its file system, one lease, one read per refill of up to 64 KiB up to the size
// it had once held, then its rewrite in place: one positioned write (of the new count and zeros
// over the old bytes, or -- past a page -- of the count alone after a journal and a punched hole),
// one cut and one fsync. Each bulletin costs one write per full buffer (and one for the rest), one
// fsync, one rename and one fsync of its directory; the run lock is one lock of its lock file
// beside molven.cfg. The door history costs one write and one fsync a run, and a new one the rename
// and the directory's fsync of a replacement. A regression in the I/O pattern changes these counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/board.h"
#include "support/emulator.h"

namespace molven::e2e {
namespace {

/// The calls a run made on one file, a replacement being counted as the file it replaces.
struct FileCalls {
  std::vector<long> readSizes;   ///< the bytes each read asked for
  std::vector<long> writeSizes;  ///< of write and pwrite64 both
  int fsyncs = 0;
  int renames = 0;  ///< renames onto the file
  int truncates = 0;
  int punches = 0;
  int leases = 0;
  int locks = 0;
};

/// The file a replacement ("DIR/.NAME.molven-XXXXXX") replaces; any other path as it is.
std::string replacedFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t mark = path.rfind(".molven-");
  if (slash == std::string::npos || mark == std::string::npos || mark < slash ||
      path.compare(slash + 1, 1, ".") != 0 || path.size() != mark + 8 + 6) {
    return path;
  }
  return path.substr(0, slash + 1) + path.substr(slash + 2, mark - slash - 2);
}

/// The text of `line` between `open` and the next `close` after it, or nothing.
std::optional<std::string> between(const std::string& line, std::string_view open,
                                   std::string_view close) {
  const std::size_t start = line.find(open);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = line.find(close, start + open.size());
  if (end == std::string::npos) return std::nullopt;
  return line.substr(start + open.size(), end - start - open.size());
}

/// The calls of a trace written by `strace -f -y`, by file: lines such as
/// `123 read(3</board/c1.cnt>, "1\r\n", 512) = 3` and
/// `123 renameat(4</board>, ".x.molven-AbC123", 4</board>, "x") = 0`.
std::map<std::string, FileCalls> callsByFile(const std::string& trace) {
  std::map<std::string, FileCalls> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t name = line.find_first_not_of("0123456789 ");
    const std::size_t result = line.rfind(" = ");
    if (name == std::string::npos || result == std::string::npos) continue;
    const std::string call = line.substr(name, line.find('(', name) - name);
    if (call == "renameat" || call == "renameat2") {
      const std::size_t second = line.find(", ", line.find(", ") + 2);  // the target's directory
      const auto directory = between(line.substr(second), "<", ">");
      const auto renamed = between(line.substr(second), ">, \"", "\"");
      if (directory && renamed && line.ends_with(" = 0"))
        ++calls[*directory + "/" + *renamed].renames;
      continue;
    }
    const std::optional<std::string> path = between(line, "<", ">");
    if (!path) continue;
    FileCalls& file = calls[replacedFile(*path)];
    if (call == "read") {
      const std::size_t asked = line.rfind(", ", result) + 2;
      file.readSizes.push_back(std::stol(line.substr(asked, result - 1 - asked)));
    }
    if (call == "write" || call == "pwrite64") {
      file.writeSizes.push_back(std::stol(line.substr(result + 3)));
    }
    if (call == "fsync") ++file.fsyncs;
    if (call == "ftruncate") ++file.truncates;
    if (call == "fallocate") ++file.punches;
    if (call == "fcntl" && line.find("F_SETLEASE, F_WRLCK") != std::string::npos) ++file.leases;
    if (call == "flock" || (call == "fcntl" && line.find("F_OFD_SETLK,") != std::string::npos)) {
      ++file.locks;
    }
  }
  return calls;
}

/// Whether a program named strace is in PATH.
bool straceInstalled() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path ? path : "");
  for (std::string directory; std::getline(directories, directory, ':');) {
    if (!directory.empty() && std::filesystem::exists(directory + "/strace")) return true;
  }
  return false;
}

/// `size` bytes of '1' CR LF lines, the last one cut where the size ends.
std::string onesOfSize(std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += "1\r\n";
  bytes.resize(size);
  return bytes;
}

/// The reads that bring a counter file of `size` bytes into its channel: blocks of 64 KiB, the
/// last asking for what is left of the size, none past it.
std::vector<long> readsOf(std::size_t size) {
  constexpr std::size_t kBlock = 65536;
  std::vector<long> reads;
  for (std::size_t offset = 0; offset < size; offset += kBlock) {
    reads.push_back(static_cast<long>(std::min(kBlock, size - offset)));
  }
  return reads;
}

/// The writes that hand `size` bytes to a file through a buffer of `bufferLength`: full buffers,
/// then the rest.
std::vector<long> writesOf(std::size_t size, long bufferLength) {
  std::vector<long> writes(size / static_cast<std::size_t>(bufferLength), bufferLength);
  if (const long rest = static_cast<long>(size) % bufferLength; rest > 0) writes.push_back(rest);
  return writes;
}

/// The calls on files and descriptors of a run of the eight-door board below, but for its walk
/// to the board's directory. The names of a counter's journal, and of the run lock, are looked at
/// in one listing of their directory, and a counter's journal goes to the directory its open went
/// through, with no lookup of its own. Each counter's file system is looked at once (fstatfs).
constexpr int kFileCallBudget = 251;

TEST(SyscallBudget, OneReadPerRefillOneRewriteInPlacePerCounterAndOneRenamePerBulletin) {
  if (!straceInstalled()) GTEST_SKIP() << "strace is not installed";
  // Sizes around the 64 KiB refill: none, less than one (and over a page), one exactly, one and a
  // byte, several.
  const std::vector<std::size_t> sizes = {0, 3, 5000, 65536, 65537, 200000};
  Board board;
  std::string configuration =
      crlf({"Main Board", "doors.avt", "doors.txt", std::to_string(sizes.size())});
  for (std::size_t door = 1; door <= sizes.size(); ++door) {
    const std::string counter = "c" + std::to_string(door) + ".cnt";
    configuration += crlf({"Door " + std::to_string(door) + "," + counter});
    board.write(counter, onesOfSize(sizes[door - 1]));
  }
  board.write("molven.cfg", configuration);

  const RunResult result =
      board.run({.wrapper = {"strace", "-f", "-y", "-o", board.path("trace"), "-e",
                             "trace=read,write,pwrite64,fsync,rename,renameat,renameat2,ftruncate,"
                             "fallocate,fcntl,flock"}});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const std::map<std::string, FileCalls> calls = callsByFile(board.read("trace"));
  const std::string root = std::filesystem::canonical(board.path()).string();  // as strace shows it
  const auto callsOn = [&](const std::string& relpath) {
    const auto found = calls.find(relpath.empty() ? root : root + "/" + relpath);
    return found == calls.end() ? FileCalls{} : found->second;
  };

  for (std::size_t door = 1; door <= sizes.size(); ++door) {
    const std::string counter = "c" + std::to_string(door) + ".cnt";
    const std::size_t size = sizes[door - 1];
    SCOPED_TRACE(counter + " of " + std::to_string(size) + " bytes");
    const FileCalls file = callsOn(counter);
    const long count = static_cast<long>(board.read(counter).size());
    const bool overAPage = size > 4096;
    EXPECT_EQ(file.leases, 1);
    EXPECT_EQ(file.readSizes, readsOf(size)) << "no read past its size";
    EXPECT_EQ(file.writeSizes,
              std::vector<long>{overAPage ? count : std::max(count, static_cast<long>(size))});
    EXPECT_EQ(file.punches, overAPage ? 1 : 0);
    EXPECT_EQ(file.truncates, 1);
    EXPECT_EQ(file.fsyncs, 1);
    EXPECT_EQ(file.renames, 0);
    const FileCalls journal = callsOn("." + counter + ".molven-journal");
    EXPECT_EQ(journal.writeSizes.size(), overAPage ? 1u : 0u);
    EXPECT_EQ(journal.fsyncs, overAPage ? 1 : 0);
  }
  EXPECT_EQ(callsOn(".molven.cfg.molven-lock").locks, 1) << "the run lock";
  EXPECT_EQ(callsOn("molven.cfg").locks, 0);
  for (const auto& [bulletin, bufferLength] : {std::pair{"doors.txt", 255L}, {"doors.avt", 512L}}) {
    SCOPED_TRACE(bulletin);
    const FileCalls file = callsOn(bulletin);
    EXPECT_EQ(file.writeSizes, writesOf(board.read(bulletin).size(), bufferLength));
    EXPECT_EQ(file.fsyncs, 1);
    EXPECT_EQ(file.renames, 1);
  }
  EXPECT_EQ(callsOn("").fsyncs, 2) << "the board's directory, once for each bulletin replaced";
}

/// How often the lines of `trace` hold `needle`.
int linesHolding(const std::string& trace, std::string_view needle) {
  std::istringstream lines(trace);
  int found = 0;
  for (std::string line; std::getline(lines, line);) found += line.find(needle) != line.npos;
  return found;
}

/// The calls of `trace` (one a line, signals and exits apart) from the first that names
/// `board` on: those of the program, not of the run-time or emulator that starts it.
int callsFrom(const std::string& trace, const std::string& board) {
  std::istringstream lines(trace);
  int calls = 0;
  bool started = false;
  for (std::string line; std::getline(lines, line);) {
    started = started || line.find(board) != line.npos;
    calls += started && line.find(" --- ") == line.npos && line.find(" +++ ") == line.npos &&
             line.find(" resumed>") == line.npos;
  }
  return calls;
}

/// Whether the program under test carries the sanitizers' run-time (it is built as the tests
/// are): its own calls (memory maps, the pipe it probes memory through) are not the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

TEST(SyscallBudget, EachDirectoryIsWalkedToOnceAndEachFileLookedUpAFewTimes) {
  if (!straceInstalled()) GTEST_SKIP() << "strace is not installed";
  // Eight doors whose counters lie in a directory of their own, as on the example board.
  constexpr int kDoors = 8;
  Board board;
  std::string configuration = crlf({"Main Board", "doors.avt", "doors.txt", "8"});
  for (int door = 1; door <= kDoors; ++door) {
    const std::string counter = "counters/c" + std::to_string(door) + ".cnt";
    configuration += crlf({"Door " + std::to_string(door) + "," + counter});
    board.write(counter, crlf({"120", "1", "1"}));
  }
  board.write("molven.cfg", configuration);

  const RunResult result = board.run(
      {.wrapper = {"strace", "-f", "-o", board.path("trace"), "-e", "trace=%file,%desc,getcwd"}});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const std::string trace = board.read("trace");
  EXPECT_EQ(linesHolding(trace, "openat(AT_FDCWD, \"/\","), 1)
      << "the board's directories are walked to from the root once";
  EXPECT_EQ(linesHolding(trace, "getcwd("), 1) << "the current directory is read once";
  EXPECT_LE(linesHolding(trace, "\"molven.cfg\""), 3)
      << "root's look for the owner, the open, the lock";
  for (int door = 1; door <= kDoors; ++door) {
    const std::string counter = "c" + std::to_string(door) + ".cnt";
    EXPECT_LE(linesHolding(trace, "\"" + counter + "\""), 2) << counter;
  }
  // The one walk from the root costs three calls for each directory on the way to the board.
  // The sanitized build's run-time and the emulator of a cross build add calls of their own:
  // there the budget is not the program's.
  if (kSanitized || molven::testing::underEmulation()) return;
  const std::string root = std::filesystem::canonical(board.path()).string();
  const int depth = static_cast<int>(std::count(root.begin(), root.end(), '/'));
  EXPECT_LE(callsFrom(trace, root), kFileCallBudget + 3 * depth);
}

TEST(SyscallBudget, TheHistoryCostsOneWriteAndOneFsyncARun) {
  if (!straceInstalled()) GTEST_SKIP() << "strace is not installed";
  Board board;
  board.write("molven.cfg", crlf({"Main Board", "doors.avt", "doors.txt", "3", "Door One,c1.cnt",
                                  "Door Two,c2.cnt", "Door Three,c3.cnt"}));
  for (const char* counter : {"c1.cnt", "c2.cnt", "c3.cnt"}) board.write(counter, "1\r\n");
  const std::string root = std::filesystem::canonical(board.path()).string();
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string before = board.exists("history.csv") ? board.read("history.csv") : "";
    const RunResult result =
        board.run({.wrapper = {"strace", "-f", "-y", "-o", board.path("trace"), "-e",
                               "trace=write,pwrite64,fsync,rename,renameat,renameat2,ftruncate"},
                   .args = {"--history", "history.csv"}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::map<std::string, FileCalls> calls = callsByFile(board.read("trace"));
    const FileCalls history = calls.at(root + "/history.csv");
    const long block = static_cast<long>(board.read("history.csv").size() - before.size());
    EXPECT_EQ(history.writeSizes, std::vector<long>{block});
    EXPECT_EQ(history.fsyncs, 1);
    EXPECT_EQ(history.truncates, 0);
    EXPECT_EQ(history.renames, run == 1 ? 1 : 0) << "a new history is made whole";
    EXPECT_EQ(calls.at(root).fsyncs, run == 1 ? 3 : 2) << "the board's directory";
  }
}

}  // namespace
}  // namespace molven::e2e
