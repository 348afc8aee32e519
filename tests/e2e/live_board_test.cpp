// A live board: doors append uses to their counter files while two molven loops run on the board
// at once. Every use must be counted exactly once -- in a run's sum or left for the next run --
// whatever the door's way of appending: open, append and close in a tight loop (CR LF lines, as
// `printf '1\r\n' >> mire.cnt` or a DOS door's `ECHO 1>>MIRE.CNT` writes them, and LF lines, as
// `echo 1 >>` does); holding the file open a few milliseconds before writing; taking flock first;
// or keeping one descriptor open across runs. Each run ends with 0, or with 70 where the other
// loop's run held the board past the bound; a last quiet run then leaves every counter file
// holding exactly its door's uses, and no other file is left on the board.
//
// It runs for MOLVEN_LIVE_SECONDS (4 by default); set it to 300 for a long run. Loops of runs two
// and three at a time, watched for two runs inside the run lock at once, run for
// MOLVEN_SOAK_SECONDS (4 by default; 60 for a soak).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board.h"
#include "e2e/board_builder.h"
#include "support/emulator.h"
#include "support/file_bytes.h"

namespace molven::e2e {
namespace {

/// The doors, in two directories, each starting from an earlier run's sum.
const std::map<std::string, int> kDoors = {
    {"counters/marsh.cnt", 40}, {"counters/heron.cnt", 0}, {"annex/lantern.cnt", 7}};

/// How a door appends its uses, as a shell loop that runs while `stop` does not exist and then
/// writes how many uses it appended to `$1`. `F` is the counter file.
const std::map<std::string, std::string> kAppenders = {
    // Bursts of 200 uses back to back, a tenth of a second apart, so that a long run stays within
    // the counts a Count holds exactly.
    {"tight CR LF",
     "while [ ! -e \"$STOP\" ]; do printf '1\\r\\n' >> \"$F\"; n=$((n+1));"
     " [ $((n % 200)) -ne 0 ] || sleep 0.1; done"},
    {"tight LF",
     "while [ ! -e \"$STOP\" ]; do echo 1 >> \"$F\"; n=$((n+1)); [ $((n % 200)) -ne 0 ] || sleep "
     "0.1;"
     " done"},
    // The next two leave the file alone a few milliseconds between uses, as callers do.
    {"holding it open",
     "while [ ! -e \"$STOP\" ]; do { sleep 0.0$((n % 3)); printf '1\\r\\n'; } >> \"$F\";"
     " n=$((n+1)); sleep 0.01; done"},
    {"taking flock",
     "while [ ! -e \"$STOP\" ]; do flock \"$F\" sh -c 'printf \"1\\r\\n\" >> \"$F\"';"
     " n=$((n+1)); sleep 0.01; done"},
    // Keeps one descriptor across runs: a second or so at a time, a use every few milliseconds.
    {"long-lived",
     "while [ ! -e \"$STOP\" ]; do exec 7>> \"$F\"; i=0;"
     " while [ $i -lt 60 ] && [ ! -e \"$STOP\" ]; do printf '1\\r\\n' >&7; n=$((n+1));"
     " i=$((i+1)); sleep 0.02; done; exec 7>&-; sleep 0.05; done"},
};

/// An appender for `Board::start`: a shell running `script` in `directory` of the board, with
/// `file` as F and `stop` as STOP, that writes its count to `count` when it stops.
RunOptions appender(const std::string& script, const std::string& file, const std::string& stop,
                    const std::string& count, const std::string& directory = {}) {
  return {.env = {{"F", file}, {"STOP", stop}},
          .nativeBinary = "/bin/sh",
          .args = {"-c", "n=0; " + script + "; echo $n > \"$1\"", "sh", count},
          .directory = directory};
}

/// The seconds an environment variable `name` gives, else `otherwise`.
int secondsFrom(const char* name, int otherwise) {
  const char* seconds = std::getenv(name);
  return seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : otherwise;
}

/// A watch over the board while runs go on: called with the board and a flag that says when to
/// stop, in a thread of its own.
using Watch = std::function<void(const Board& board, const std::atomic<bool>& running)>;

/// Each phase: how many loops of runs at once, and for how long.
struct Phase {
  int loops = 2;
  std::chrono::milliseconds length{};
};

/// The board of `kDoors` with the appenders of `kAppenders` (those named in `kinds`, or all) at
/// work on each door while loops of runs go on, phase after phase, and `watch` looks on; then a
/// last quiet run. Every use must be counted exactly once, each loop must have run the board and no
/// file be left. Gives how many runs ended with each status.
std::map<int, int> runLoopsOnABusyBoard(const std::vector<Phase>& phases, const Watch& watch = {},
                                        const std::set<std::string>& kinds = {}) {
  Board board;
  Board logs;  // the appenders' counts and the stop mark, away from the board
  BoardBuilder live("Live Board");
  for (const auto& [file, start] : kDoors) {
    live.door("Door " + file, file, std::to_string(start) + "\r\n");
  }
  live.write(board);

  const std::string stop = logs.path("stop");
  std::vector<BackgroundRun> appenders;
  std::map<std::string, std::vector<std::string>> countFiles;  // by door
  for (const auto& [file, start] : kDoors) {
    for (const auto& [kind, script] : kAppenders) {
      if (kind == "long-lived" && file == "counters/heron.cnt") continue;  // one door without
      if (!kinds.empty() && !kinds.contains(kind)) continue;
      const std::string count = std::to_string(appenders.size()) + ".count";
      appenders.push_back(board.start(appender(script, board.path(file), stop, logs.path(count))));
      countFiles[file].push_back(count);
    }
  }

  std::atomic<bool> watching{true};
  std::thread watcher([&] {
    if (watch) watch(board, watching);
  });
  std::map<int, int> seen;
  for (const Phase& phase : phases) {
    std::atomic<bool> running{true};
    std::vector<std::vector<int>> statuses(static_cast<std::size_t>(phase.loops));
    std::vector<std::thread> loops;
    for (auto& loop : statuses) {
      loops.emplace_back([&, &loop = loop] {
        while (running) loop.push_back(board.run({.timeout = std::chrono::seconds(60)}).status);
      });
    }
    std::this_thread::sleep_for(phase.length);
    running = false;
    for (auto& loop : loops) loop.join();
    for (const auto& loop : statuses) {
      EXPECT_FALSE(loop.empty()) << "each loop ran the board";
      for (const int status : loop) ++seen[status];
    }
  }
  logs.write("stop", "");
  for (BackgroundRun& started : appenders) EXPECT_EQ(started.wait(), 0) << "an appender failed";
  watching = false;
  watcher.join();

  const RunResult quiet = board.run();
  EXPECT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_GT(seen[0], 0) << "runs counted the board";
  long total = 0;
  for (const auto& [file, start] : kDoors) {
    long uses = start;
    for (const std::string& count : countFiles[file]) uses += std::stol(logs.read(count));
    total += uses - start;
    EXPECT_EQ(board.read(file), std::to_string(uses) + "\r\n") << file;
  }
  EXPECT_EQ(board.files(), (std::vector<std::string>{"annex/lantern.cnt", "counters/heron.cnt",
                                                     "counters/marsh.cnt", "doors.avt", "doors.txt",
                                                     "molven.cfg"}))
      << "no journal, replacement, lock or other file is left";
  std::cout << "[ live board ] " << total << " uses, runs: ";
  for (const auto& [status, times] : seen) std::cout << times << " ended " << status << "; ";
  std::cout << "\n";
  return seen;
}

TEST(LiveBoard, EveryUseAppendedWhileTwoLoopsRunIsCountedOnce) {
  const auto seen =
      runLoopsOnABusyBoard({{2, std::chrono::seconds(secondsFrom("MOLVEN_LIVE_SECONDS", 4))}});
  for (const auto& [status, times] : seen) {
    EXPECT_TRUE(status == 0 || status == 70) << times << " runs ended with " << status;
  }
}

/// The identities ("MAJOR:MINOR:INODE", as /proc/locks shows them) of the files held under an
/// open file description write lock now.
std::set<std::string> descriptionLocked() {
  std::set<std::string> held;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, identity;
    fields >> number >> kind >> advisory >> mode >> pid >> identity;
    if (kind == "OFDLCK" && mode == "WRITE") held.insert(identity);
  }
  return held;
}

/// The identity of `path` as /proc/locks shows it, or "" when nothing is there.
std::string lockIdentity(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%02x:%02x:%llu", ::major(status.st_dev), ::minor(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  return text;
}

/// The most replacements of one bulletin on the board now: each is made by a run inside the lock.
int replacementsAtOnce(const Board& board) {
  std::map<std::string, int> found;
  for (const auto& entry : std::filesystem::directory_iterator(board.path())) {
    const std::string name = entry.path().filename().string();
    for (const std::string prefix : {".doors.txt.molven-", ".doors.avt.molven-"}) {
      if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) ++found[prefix];
    }
  }
  int most = 0;
  for (const auto& [prefix, count] : found) most = std::max(most, count);
  return most;
}

/// How often two runs were inside the run lock at once, seen as often as the watch can look: two
/// replacements of one bulletin on the board at once (each is made by a run inside the lock); two
/// files that lock names or molven.cfg reach write-locked at once; or a lock file under a name
/// other than the first (no other file is on the board to pass over). A run that lets go of its
/// removed lock file, or finds the one it took removed, holds a file no name reaches: it is not
/// counted, nor is another test's file that took such a file's inode number since.
struct OverlapDetector {
  std::atomic<int> overlaps{0};
  std::atomic<int> looks{0};

  void operator()(const Board& board, const std::atomic<bool>& running) {
    while (running) {
      std::set<std::string> named = {lockIdentity(board.path("molven.cfg"))};
      for (int n = 0; n < 8; ++n) {
        const std::string name =
            ".molven.cfg.molven-lock" + (n == 0 ? std::string() : "-" + std::to_string(n));
        const std::string identity = lockIdentity(board.path(name));
        if (identity.empty()) continue;
        if (n > 0) ++overlaps;
        named.insert(identity);
      }
      int held = 0;
      for (const std::string& identity : descriptionLocked()) {
        held += static_cast<int>(named.count(identity));
      }
      if (held > 1 || replacementsAtOnce(board) > 1) ++overlaps;
      ++looks;
    }
  }
};

// Runs two and then three at a time on a busy board: each waits for the lock of the one before it,
// whatever the others do meanwhile to the lock file's name, so no two are ever inside the lock at
// once, none fails and every use is counted once. Its doors close their counters at once (no
// lease waits), so runs follow each other quickly and each hand-over of the lock is a chance for
// a fault. It runs for MOLVEN_SOAK_SECONDS (4 by default).
TEST(LiveBoard, RunsTwoAndThreeAtATimeNeverOverlapAndNeverFail) {
  if (molven::testing::underEmulation()) {
    GTEST_SKIP() << "three loops forking beside the watch deadlock the user-mode emulator's fork; "
                    "the run lock is the same on every architecture";
  }
  const auto half = std::chrono::milliseconds(500 * secondsFrom("MOLVEN_SOAK_SECONDS", 4));
  OverlapDetector detector;
  const auto seen = runLoopsOnABusyBoard({{2, half}, {3, half}}, std::ref(detector),
                                         {"tight CR LF", "tight LF", "taking flock"});
  for (const auto& [status, times] : seen) {
    EXPECT_EQ(status, 0) << times << " runs ended with " << status;
  }
  EXPECT_EQ(detector.overlaps, 0) << "in " << detector.looks << " looks";
  std::cout << "[ live board ] the watch looked " << detector.looks << " times\n";
  EXPECT_GT(detector.looks, 100) << "the watch looked often enough to see an overlap";
}

/// A small board of two doors, as every bound test starts.
void writeSmallBoard(const Board& board) {
  BoardBuilder("Small Board")
      .door("Door One", "c1.cnt", crlf({"1", "1"}))
      .door("Door Two", "c2.cnt", crlf({"5", "2"}))
      .write(board);
}

/// Opens `path` with `flags`, as another process on the board does (open for reading and writing,
/// it takes the run lock as a run does), and closes it after `hold`,
/// first writing `line` (when not empty) as a door would.
std::thread holdOpen(const std::string& path, int flags, std::chrono::milliseconds hold,
                     std::string line = {}) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  if ((flags & O_ACCMODE) == O_RDWR && !lockAsARun(fd)) {
    throw std::runtime_error("cannot lock " + path);
  }
  return std::thread([=] {
    std::this_thread::sleep_for(hold);
    if (!line.empty() &&
        ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      std::abort();
    }
    ::close(fd);
  });
}

/// How long `run` took.
template <class Run>
std::chrono::milliseconds timed(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(LiveBoard, ASecondRunWaitsForTheFirstAndGivesUpAfterTenSecondsHavingTouchedNothing) {
  // The test holds the run lock as a first run would: the write lock of its lock file.
  Board board;
  writeSmallBoard(board);
  RunResult result;
  board.write(".molven.cfg.molven-lock", "");
  board.setMode(".molven.cfg.molven-lock", 0600);
  std::thread first =
      holdOpen(board.path(".molven.cfg.molven-lock"), O_RDWR, std::chrono::milliseconds(300));
  const auto waited = timed([&] { result = board.run(); });
  first.join();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_GE(waited.count(), 300) << "it waited for the first run";
  EXPECT_EQ(board.read("c1.cnt"), "2\r\n");
  EXPECT_FALSE(board.exists(".molven.cfg.molven-lock")) << "the run removes its lock file";

  writeSmallBoard(board);
  board.write(".molven.cfg.molven-lock", "");
  board.setMode(".molven.cfg.molven-lock", 0600);
  const auto before = board.snapshot();
  std::thread hung =
      holdOpen(board.path(".molven.cfg.molven-lock"), O_RDWR, std::chrono::milliseconds(10500));
  const auto gaveUp = timed([&] { result = board.run(); });
  hung.join();
  EXPECT_TRUE(isFailureReport(result.out, "Permission denied")) << result.out;
  EXPECT_EQ(result.status, 70);
  EXPECT_GE(gaveUp.count(), 10000);
  EXPECT_EQ(board.snapshot(), before) << "nothing touched";
}

// A door that keeps its counter open leaves molven no lease: the run does not wait for it, counts
// the file as it is, writes no byte past what it read and cuts nothing, so the door's later line
// stays after the zeros. The next run, with the lease, counts it and cuts the file.
TEST(LiveBoard, ACounterADoorKeepsOpenIsCountedAtOnceAndTheDoorsLaterUseStays) {
  Board board;
  writeSmallBoard(board);
  RunResult result;
  std::thread door =
      holdOpen(board.path("c2.cnt"), O_WRONLY | O_APPEND, std::chrono::milliseconds(1000), "1\r\n");
  const auto took = timed([&] { result = board.run(); });
  door.join();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_LT(took.count(), 1000) << "it did not wait for the door";
  EXPECT_EQ(board.read("c1.cnt"), "2\r\n");
  EXPECT_EQ(board.read("c2.cnt"), "7\r\n" + std::string(3, '\0') + "1\r\n");
  result = board.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(board.read("c2.cnt"), "8\r\n") << "the later use counted once";
}

/// A FUSE mount of a directory made with bindfs (and its `options`) for the life of the object,
/// and unmounted after.
class FuseMount {
 public:
  FuseMount(const std::string& source, const std::string& target, const std::string& options = {})
      : target_(target) {
    std::filesystem::create_directories(target);
    mounted_ =
        std::system(("bindfs " + options + " '" + source + "' '" + target + "'").c_str()) == 0;
  }
  ~FuseMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string target_;
  bool mounted_ = false;
};

// A board on a FUSE mount, a file system other machines may write through: molven takes no lease
// there, so it counts and rewrites by the rules that lose no byte a door appends, and cuts no
// file. Runs count through the mount while doors append: to c1 and c2 both at the served
// directory, as the file server's own processes do, and through a second mount, as another
// machine does; to c3 through the runs' own mount, sharing its cached pages and size. A last run
// finds every use, every counter keeps every byte ever appended to it, and a run on the directory
// itself (a local file system, with a lease) then cuts each to its count.
//
// The other machine's mount forwards each write whole (direct_io). The runs' mount caches pages,
// and a write there that crosses a page boundary reaches the served file as two appends, `1` and
// CR LF: no door shares c3 with its appender, for a line another door appended between the two
// halves would make the file hold `11` CR LF, eleven uses that the file truly holds.
TEST(LiveBoard, OnAFuseMountNoUseIsLostAndNoCounterIsCut) {
  if (!std::filesystem::exists("/dev/fuse")) {
    GTEST_SKIP() << "no /dev/fuse here: no FUSE mount can be made";
  }
  Board served;  // the directory the mounts serve
  Board client;  // where they are mounted, and the appenders' counts
  const std::map<std::string, std::string> start = {
      {"c1.cnt", crlf({"40"})}, {"c2.cnt", crlf({"1", "1", "1"})}, {"c3.cnt", crlf({"2"})}};
  BoardBuilder("Fuse Board")
      .door("Door One", "c1.cnt", start.at("c1.cnt"))
      .door("Door Two", "c2.cnt", start.at("c2.cnt"))
      .door("Door Three", "c3.cnt", start.at("c3.cnt"))
      .write(served);
  const FuseMount mount(served.path(), client.path("board"));
  ASSERT_TRUE(mount.mounted()) << "bindfs could not mount " << served.path() << " (as root)";
  const FuseMount otherMachine(served.path(), client.path("other"), "-o direct_io");
  ASSERT_TRUE(otherMachine.mounted()) << "bindfs could not mount " << served.path() << " again";

  // Where each door's appenders work: the served directory itself, or a mount of it.
  const std::map<std::string, std::vector<std::pair<const Board*, std::string>>> doorsAt = {
      {"c1.cnt", {{&served, ""}, {&client, "other"}}},
      {"c2.cnt", {{&served, ""}, {&client, "other"}}},
      {"c3.cnt", {{&client, "board"}}}};
  const std::string stop = client.path("stop");
  std::vector<BackgroundRun> appenders;
  std::map<std::string, std::vector<std::string>> counts;
  for (const auto& [file, places] : doorsAt) {
    for (const auto& [on, directory] : places) {
      counts[file].push_back(client.path(std::to_string(appenders.size()) + ".count"));
      appenders.push_back(on->start(
          appender(kAppenders.at("tight CR LF"), file, stop, counts[file].back(), directory)));
    }
  }
  std::map<int, int> statuses;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end)
    ++statuses[client.run({.directory = "board"}).status];
  client.write("stop", "");
  for (BackgroundRun& started : appenders) EXPECT_EQ(started.wait(), 0) << "an appender failed";
  const RunResult last = client.run({.directory = "board"});
  ASSERT_EQ(last.status, 0) << last.out;
  for (const auto& [status, times] : statuses) {
    EXPECT_EQ(status, 0) << times << " runs ended with " << status;
  }
  const std::map<std::string, long> startCount = {{"c1.cnt", 40}, {"c2.cnt", 3}, {"c3.cnt", 2}};
  for (const auto& [file, bytes] : start) {
    long appended = 0;
    for (const std::string& count : counts[file]) appended += std::stol(testing::readFile(count));
    const long uses = startCount.at(file) + appended;
    const std::string after = served.read(file);
    const std::string record = std::to_string(uses) + "\r\n";
    EXPECT_EQ(after.size(), bytes.size() + 3 * static_cast<std::size_t>(appended))
        << file << ": never cut";
    EXPECT_TRUE(after.starts_with(record) &&
                after.find_first_not_of('\0', record.size()) == std::string::npos)
        << file << " should hold " << uses << ", then zeros: " << after.substr(0, 20);
  }
  const RunResult local = served.run();
  ASSERT_EQ(local.status, 0) << local.out;
  EXPECT_EQ(served.read("c1.cnt").find('\0'), std::string::npos) << "cut under a lease";
  std::cout << "[ fuse board ] runs: " << statuses[0] << " ended 0\n";
}

}  // namespace
}  // namespace molven::e2e
