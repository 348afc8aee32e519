// molven --check on the real binary: it predicts what a run does, down to the failure number,
// and changes nothing on the board, not even a timestamp.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>

#include "e2e/board.h"

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kHead = crlf({"Main Board", "doors.avt", "doors.txt"});

// What a run could change about an entry of the board, read with lstat alone (no file is
// opened): for a file its size, owner, mode and all three times; for a directory (which the
// walk itself lists) and a symbolic link (which following it reads, as a run does) all but the
// access time.
using Stat = std::tuple<std::uint64_t, unsigned, unsigned, unsigned, std::int64_t, std::int64_t,
                        std::int64_t>;

std::map<std::string, Stat> stats(const Board& board) {
  std::map<std::string, Stat> found;
  // Nanoseconds since the epoch, which a 32-bit long cannot hold.
  auto nanoseconds = [](const timespec& time) {
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
  };
  auto note = [&](const fs::path& entry) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) throw std::runtime_error("lstat " + entry.string());
    const bool readWhenPassed = S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode);
    const std::int64_t accessed = readWhenPassed ? 0 : nanoseconds(status.st_atim);
    found[entry.string()] = {static_cast<std::uint64_t>(status.st_size),
                             status.st_mode,
                             status.st_uid,
                             status.st_gid,
                             accessed,
                             nanoseconds(status.st_mtim),
                             nanoseconds(status.st_ctim)};
  };
  note(board.path());
  for (const auto& entry : fs::recursive_directory_iterator(board.path())) note(entry.path());
  return found;
}

// A board of two doors, each counter with a few uses, in a directory of its own.
std::map<std::string, std::string> twoDoors(const std::string& avatarPath = "doors.avt",
                                            const std::string& plainPath = "doors.txt") {
  return {{"molven.cfg", crlf({"Main Board", avatarPath, plainPath, "2",
                               "Door One,counters/one.cnt", "Door Two,counters/two.cnt"})},
          {"counters/one.cnt", "1\r\n1\r\n"},
          {"counters/two.cnt", "5\r\n1\r\n1\r\n"}};
}

void writeAll(const Board& board, const std::map<std::string, std::string>& files) {
  for (const auto& [path, bytes] : files) board.write(path, bytes);
}

// The check of a board just written, with what it left: the board must be as written, and
// every entry's lstat as before.
RunResult checkUntouched(const Board& board, const std::map<std::string, std::string>& files,
                         const RunOptions& options, const std::string& what) {
  const auto before = stats(board);
  const RunResult result = board.run(options);
  EXPECT_EQ(stats(board), before) << what << ": a check changed a file's metadata or a directory";
  EXPECT_EQ(board.snapshot(), files) << what << ": a check changed the board's files";
  EXPECT_EQ(result.err, "") << what;
  return result;
}

TEST(Check, ShowsTheCountsARunWritesAndTouchesNothing) {
  for (const bool bulletinsExist : {false, true}) {
    Board board;
    auto files = twoDoors();
    if (bulletinsExist) files["doors.txt"] = files["doors.avt"] = "old\r\n";
    writeAll(board, files);
    const RunResult check = checkUntouched(board, files, {.args = {"--check"}}, "check");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(
        check.out,
        "Board \"Main Board\" in " + board.path() +
            "\n"
            "Door  Name                         Counter file                      Count now\n"
            "   1  Door One                     counters/one.cnt                          2\n"
            "   2  Door Two                     counters/two.cnt                          7\n"
            "Plain bulletin:  doors.txt\n"
            "AVATAR bulletin: doors.avt\n"
            "A run would succeed: it would rewrite each counter file above to hold its count,\n"
            "and write both bulletins with a total of 9.\n");
    const RunResult run = board.run();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(board.read("counters/one.cnt"), "2\r\n");
    EXPECT_EQ(board.read("counters/two.cnt"), "7\r\n");
  }
}

TEST(Check, WithDirectoryChecksTheBoardThere) {
  Board board;
  std::map<std::string, std::string> files;
  for (const auto& [path, bytes] : twoDoors()) files["srv/bbs/" + path] = bytes;
  writeAll(board, files);
  const RunResult check =
      checkUntouched(board, files, {.args = {"-C", "srv/bbs", "--check"}}, "check in srv/bbs");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("in " + board.path("srv/bbs") + "\n"), std::string::npos) << check.out;
}

// A check takes the run lock as a run does: it reads no file while a run is under way, and waits
// for it up to the run's own bound.
TEST(Check, WaitsForARunUnderWay) {
  using namespace std::chrono;
  Board board;
  writeAll(board, twoDoors());
  const int lock = ::open(board.path("molven.cfg").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  std::thread runEnds([lock] {
    std::this_thread::sleep_for(milliseconds(500));
    ::close(lock);
  });
  const auto start = steady_clock::now();
  const RunResult check = board.run({.args = {"--check"}});
  const auto waited = steady_clock::now() - start;
  runEnds.join();
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_GE(waited, milliseconds(400));
}

// Each board a run fails on: the check ends with the run's own failure number, names where the
// run stops, and changes nothing, where the run would have rewritten counter files first.
TEST(Check, EndsWithTheFailureARunEndsWithAndNamesWhereItStops) {
  struct Case {
    std::string what;
    std::map<std::string, std::string> files;
    int status;
    std::string sentence;
    bool asUser = false;
    std::vector<std::pair<std::string, unsigned>> modes{};
    /// A link the board's user plants at counters/two.cnt, to a file of root's (as root only).
    bool plantedLink = false;
  };
  auto without = [](std::map<std::string, std::string> files, const std::string& path) {
    files.erase(path);
    return files;
  };
  auto with = [](std::map<std::string, std::string> files, const std::string& path,
                 const std::string& bytes) {
    files[path] = bytes;
    return files;
  };
  const std::vector<Case> cases = {
      {"no molven.cfg", without(twoDoors(), "molven.cfg"), 53,
       "It stops while reading molven.cfg in "},
      {"a bad AVATAR bulletin path", twoDoors("C:\\BBS\\d.avt"), 68,
       "It stops at the AVATAR bulletin \"C:\\BBS\\d.avt\", after every counter file is rewritten "
       "and the plain bulletin is written."},
      {"the same path for both bulletins", twoDoors("doors.txt", "doors.txt"), 55,
       "It stops at the AVATAR bulletin \"doors.txt\""},
      {"a plain bulletin in a missing directory", twoDoors("doors.avt", "gone/doors.txt"), 76,
       "It stops at the plain bulletin \"gone/doors.txt\", after every counter file is rewritten."},
      {"a missing counter file", without(twoDoors(), "counters/two.cnt"), 53,
       "It stops at door 2, \"Door Two\", and its counter file \"counters/two.cnt\"; the counter "
       "file of door 1 is rewritten by then."},
      {"a counter of spaces", with(twoDoors(), "counters/one.cnt", "1\r\n   "), 62,
       "It stops at door 1, \"Door One\", and its counter file \"counters/one.cnt\"; no counter "
       "file "
       "is rewritten by then."},
      {"a door name of 28 bytes",
       with(twoDoors(), "molven.cfg",
            kHead + crlf({"1", std::string(28, 'n') + ",counters/one.cnt"})),
       5, "It stops at the plain bulletin \"doors.txt\""},
      {"a read-only counter file",
       twoDoors(),
       75,
       "It stops at door 2",
       true,
       {{"counters/two.cnt", 0444}}},
      {"a board directory the run may not add to",
       twoDoors(),
       75,
       "It stops at the plain bulletin \"doors.txt\"",
       true,
       {{"", 0555}}},
      {"one counter file for two doors",
       with(twoDoors(), "molven.cfg",
            kHead +
                crlf({"2", "Door One,counters/one.cnt", "Door Two,counters/../counters/one.cnt"})),
       55,
       "It stops before any counter file is touched: door 2, \"Door Two\", has the counter file "
       "\"counters/../counters/one.cnt\", which is molven.cfg or the counter file of an earlier "
       "door"},
      {"a molven.cfg other users may write",
       twoDoors(),
       75,
       "It stops while reading molven.cfg in ",
       false,
       {{"molven.cfg", 0666}}},
      {"a counter the board's user links to a file of root's",
       without(twoDoors(), "counters/two.cnt"),
       75,
       "It stops at door 2",
       false,
       {},
       true},
  };
  Board vault;  // root's
  vault.write("victim", crlf({"4711"}));
  vault.setMode("victim", 0600);
  // The board as the case has it, handed to the unprivileged user.
  auto make = [&vault](const Board& board, const Case& c) {
    writeAll(board, c.files);
    if (c.plantedLink) fs::create_symlink(vault.path("victim"), board.path("counters/two.cnt"));
    board.handOver();
    for (const auto& [path, mode] : c.modes) board.setMode(path, mode);
  };
  for (const Case& c : cases) {
    if (c.plantedLink && ::geteuid() != 0) continue;  // one user owns everything then
    Board checked;
    make(checked, c);
    const RunResult check =
        checkUntouched(checked, c.files, {.asUser = c.asUser, .args = {"--check"}}, c.what);
    if (::testing::Test::IsSkipped()) return;
    EXPECT_EQ(check.status, c.status) << c.what << ": " << check.out;
    const std::string failure = "A run would end with failure " + std::to_string(c.status) + ", \"";
    EXPECT_NE(check.out.find(failure), std::string::npos) << c.what << ": " << check.out;
    EXPECT_NE(check.out.find(c.sentence), std::string::npos) << c.what << ": " << check.out;

    Board run;
    make(run, c);
    EXPECT_EQ(run.run({.asUser = c.asUser}).status, c.status) << c.what << ": the run itself";
    for (const Board* board : {&checked, &run}) {
      for (const auto& [path, mode] : c.modes) board->setMode(path, 0755);
    }
  }
  EXPECT_EQ(vault.read("victim"), crlf({"4711"}));
}

}  // namespace
}  // namespace molven::e2e
