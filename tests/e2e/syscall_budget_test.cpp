// The system calls a run makes on its files, counted from strace's record of it: a counter file
// costs one read per 512-byte refill and one more that meets its end, and each file written costs
// one write per full buffer (and one for the rest), one fsync, one rename and one fsync of its
// directory. A regression in the I/O pattern changes these counts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/board.h"

namespace molven::e2e {
namespace {

/// The calls a run made on one file, a replacement being counted as the file it replaces.
struct FileCalls {
  int reads = 0;
  std::vector<long> writeSizes;
  int fsyncs = 0;
  int renames = 0;  ///< renames onto the file
};

/// The file a replacement ("DIR/.NAME.molven-XXXXXX") replaces; any other path as it is.
std::string replacedFile(const std::string& path) {
  static const std::regex replacement(R"((.*)/\.(.*)\.molven-[^/]*)");
  std::smatch match;
  return std::regex_match(path, match, replacement) ? match[1].str() + "/" + match[2].str() : path;
}

/// The calls of a trace written by `strace -f -y`, by file.
std::map<std::string, FileCalls> callsByFile(const std::string& trace) {
  static const std::regex onDescriptor(
      R"(^\d+\s+(read|write|fsync)\(\d+<([^>]*)>.*\)\s+=\s+(-?\d+))");
  static const std::regex rename(R"re(^\d+\s+rename\("[^"]*", "([^"]*)"\)\s+=\s+0)re");
  std::map<std::string, FileCalls> calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, onDescriptor)) {
      FileCalls& file = calls[replacedFile(match[2].str())];
      if (match[1] == "read") ++file.reads;
      if (match[1] == "write") file.writeSizes.push_back(std::stol(match[3].str()));
      if (match[1] == "fsync") ++file.fsyncs;
    } else if (std::regex_search(line, match, rename)) {
      ++calls[match[1].str()].renames;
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

/// The writes that hand `size` bytes to a file through a buffer of `bufferLength`: full buffers,
/// then the rest.
std::vector<long> writesOf(std::size_t size, long bufferLength) {
  std::vector<long> writes(size / static_cast<std::size_t>(bufferLength), bufferLength);
  if (const long rest = static_cast<long>(size) % bufferLength; rest > 0) writes.push_back(rest);
  return writes;
}

TEST(SyscallBudget, OneReadPerRefillAndOneWriteFsyncAndRenamePerFile) {
  if (!straceInstalled()) GTEST_SKIP() << "strace is not installed";
  // Sizes around the 512-byte refill: none, less than one, one exactly, one and a byte, several.
  const std::vector<std::size_t> sizes = {0, 3, 511, 512, 513, 1536, 5000};
  Board board;
  std::string configuration = crlf({"Main Board", "doors.avt", "doors.txt",
                                    std::to_string(sizes.size())});
  for (std::size_t door = 1; door <= sizes.size(); ++door) {
    const std::string counter = "c" + std::to_string(door) + ".cnt";
    configuration += crlf({"Door " + std::to_string(door) + "," + counter});
    board.write(counter, onesOfSize(sizes[door - 1]));
  }
  board.write("molven.cfg", configuration);

  const RunResult result = board.run({.wrapper = {"strace", "-f", "-y", "-o", board.path("trace"),
                                                  "-e", "trace=read,write,fsync,rename"}});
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
    EXPECT_EQ(file.reads, static_cast<int>((size + 511) / 512) + 1);
    EXPECT_EQ(file.writeSizes, writesOf(board.read(counter).size(), 512));
    EXPECT_EQ(file.fsyncs, 1);
    EXPECT_EQ(file.renames, 1);
  }
  for (const auto& [bulletin, bufferLength] : {std::pair{"doors.txt", 255L}, {"doors.avt", 512L}}) {
    SCOPED_TRACE(bulletin);
    const FileCalls file = callsOn(bulletin);
    EXPECT_EQ(file.writeSizes, writesOf(board.read(bulletin).size(), bufferLength));
    EXPECT_EQ(file.fsyncs, 1);
    EXPECT_EQ(file.renames, 1);
  }
  EXPECT_EQ(callsOn("").fsyncs, static_cast<int>(sizes.size()) + 2)
      << "the board's directory, once for each file replaced";
}

}  // namespace
}  // namespace molven::e2e
