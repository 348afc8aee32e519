// molven --check on the real binary: it predicts what a run does, down to the failure number,
// and changes nothing on the board, not even a timestamp.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

#include "e2e/board.h"
#include "e2e/fault_injection.h"
#include "e2e/real_users.h"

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

// A board a killed run left halfway through a rewrite, whose owner may not add files to the board's
// directory (root's), so each bulletin is written in place: the check touches nothing -- not the
// journal the killed run left, not a bulletin written in place, not the counter over a page whose
// rewrite makes a journal -- and shows the count the next run writes, which completes the rewrite
// from the journal.
TEST(Check, OnABoardAKilledRunLeftTouchesNothingAndShowsWhatTheNextRunWrites) {
  if (!canMakeUsers()) GTEST_SKIP() << "real users need root";
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const RealUser& owner = boardUsers().owner;
  Board board;
  std::string uses;
  for (int n = 0; n < 2000; ++n) uses += "1\r\n";
  auto files = twoDoors();
  files["counters/one.cnt"] = uses;
  files["doors.txt"] = files["doors.avt"] = "old\r\n";
  writeAll(board, files);
  for (const auto& [path, bytes] : files) {
    ASSERT_EQ(::chown(board.path(path).c_str(), owner.uid, owner.gid), 0);
  }
  ASSERT_EQ(::chown(board.path("counters").c_str(), owner.uid, owner.gid), 0);
  // Killed after the zeros over the old bytes, before the new count: the file reads 2 now.
  const RunResult killed =
      board.run({.user = owner, .wrapper = injecting("pwrite64:signal=KILL:when=2")});
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.out;
  ASSERT_TRUE(board.exists("counters/.one.cnt.molven-journal"));
  const std::string appended = board.read("counters/one.cnt") + "1\r\n";  // a door's use since
  board.write("counters/one.cnt", appended);
  const auto before = board.snapshot();

  const RunResult check = checkUntouched(board, before, {.user = owner, .args = {"--check"}},
                                         "check after a killed run");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(
      check.out.find("   1  Door One                     counters/one.cnt                       "
                     "2001\n"),
      std::string::npos)
      << check.out;
  const RunResult run = board.run({.user = owner});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(board.read("counters/one.cnt"), "2001\r\n");
  EXPECT_FALSE(board.exists("counters/.one.cnt.molven-journal"));
}

// A check takes the run lock as a run does: it reads no file while a run is under way, and waits
// for it up to the run's own bound.
TEST(Check, WaitsForARunUnderWay) {
  using namespace std::chrono;
  Board board;
  writeAll(board, twoDoors());
  board.write(".molven.cfg.molven-lock", "");  // as a run under way has made it
  board.setMode(".molven.cfg.molven-lock", 0600);
  const int lock = ::open(board.path(".molven.cfg.molven-lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_TRUE(lockAsARun(lock));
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

// On a FUSE mount (bindfs of the board's directory) a check says that the run lock may keep apart
// this machine's runs alone, and where to run molven instead.
TEST(Check, OnAFuseMountSaysTheRunLockMayBindThisMachineAlone) {
  if (::geteuid() != 0 || std::system("command -v bindfs >/dev/null") != 0) {
    GTEST_SKIP() << "a FUSE mount needs root and bindfs";
  }
  Board board;
  writeAll(board, twoDoors());
  Board mounted;
  if (std::system(("bindfs " + board.path() + " " + mounted.path()).c_str()) != 0) {
    GTEST_SKIP() << "no FUSE mount here";
  }
  const RunResult check = mounted.run({.args = {"--check"}});
  EXPECT_EQ(std::system(("fusermount -u " + mounted.path()).c_str()), 0);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("\nNote: molven.cfg lies on a FUSE file system, which may be another "
                           "machine's share"),
            std::string::npos)
      << check.out;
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

// The whole check of a board that stops at door 2: door 1 shows the count it would get, door 2,
// which the run never counts, shows none; a name over 27 bytes is cut with an ellipsis so the
// columns stay, and the cause follows what a run would do.
TEST(Check, TheDoorItStopsAtShowsNoCount) {
  Board board;
  const std::string name(29, 'n');
  auto files = twoDoors();
  files.erase("counters/two.cnt");
  files["molven.cfg"] =
      kHead + crlf({"2", "Door One,counters/one.cnt", name + ",counters/two.cnt"});
  writeAll(board, files);
  const RunResult check = checkUntouched(board, files, {.args = {"--check"}}, "door 2 missing");
  EXPECT_EQ(check.status, 53);
  const std::string counter = board.path("counters/two.cnt");
  EXPECT_EQ(withoutAddress(check.out),
            "Board \"Main Board\" in " + board.path() +
                "\n"
                "Door  Name                         Counter file                      Count now\n"
                "   1  Door One                     counters/one.cnt                          2\n"
                "   2  " +
                std::string(26, 'n') +
                "\u2026  counters/two.cnt                          -\n"
                "Plain bulletin:  doors.txt\n"
                "AVATAR bulletin: doors.avt\n"
                "A run would end with failure 53, \"File not found\" (at address ####:####).\n"
                "It stops at door 2, \"" +
                name +
                "\", and its counter file \"counters/two.cnt\"; the counter file of door 1 is "
                "rewritten by then.\n"
                "Why: Door 2's counter file " +
                counter +
                " does not exist, and a run makes no counter file. Make it empty as the board's "
                "owner: touch " +
                counter + "\n");
}

// A board whose directory and door name hold an OSC sequence and a C1 CSI: the check shows the
// directory's bytes as \xNN and the name as the glyphs callers see, so its output holds no
// control character at all, not even a C1 one in UTF-8.
TEST(Check, ShowsNoControlByteItDidNotMake) {
  Board board;
  const std::string where = "esc\x1b]2;x\x07\x9b";
  auto files = twoDoors();
  files["molven.cfg"] =
      kHead + crlf({"2", "\x1b]2;title\x07\x9b,counters/one.cnt", "Door Two,counters/two.cnt"});
  std::map<std::string, std::string> placed;
  for (const auto& [path, bytes] : files) placed[where + "/" + path] = bytes;
  writeAll(board, placed);
  const RunResult check = checkUntouched(board, placed, {.args = {"-C", where, "--check"}}, "OSC");
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.out.find(" in " + board.path() + "/esc\\x1B]2;x\\x07\\x9B\n"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("   1  \xE2\x86\x90]2;title\xE2\x80\xA2\xC2\xA2   "), std::string::npos)
      << check.out;
  for (std::size_t at = 0; at < check.out.size(); ++at) {
    const auto byte = static_cast<unsigned char>(check.out[at]);
    EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F) << "a control byte at " << at;
    const auto next = at + 1 < check.out.size() ? static_cast<unsigned char>(check.out[at + 1]) : 0;
    EXPECT_FALSE(byte == 0xC2 && next >= 0x80 && next <= 0x9F) << "a C1 control at " << at;
  }
}

// Gives `path` and everything under it to `user`, links themselves included.
void giveTo(const std::string& path, const RealUser& user) {
  ::lchown(path.c_str(), user.uid, user.gid);
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    ::lchown(entry.path().c_str(), user.uid, user.gid);
  }
}

// `text` with each mark of `values` (such as "{board}") made its value.
std::string filledIn(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [mark, value] : values) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
      at += value.size();
    }
  }
  return text;
}

// Makes a FIFO or a socket at `path`, the owner's, mode 0644.
void makeSpecial(const std::string& path, bool socket, const RealUser& owner) {
  if (socket) {
    const int made = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(made, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(made);
  } else {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
  }
  ASSERT_EQ(::lchown(path.c_str(), owner.uid, owner.gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
}

// A user id no entry of the user database has.
uid_t unknownUid() {
  uid_t uid = 61000;
  while (::getpwuid(uid)) ++uid;
  return uid;
}

// Every cause the check can name, each on a board that makes it: the check, run by the board's
// owner (or by root, where the cause is in taking the owner's identity), ends with the run's
// failure and says why in the line it must, and changes nothing. Where the run would not trust
// molven.cfg, that one line says why, and no other line says it again.
TEST(Check, NamesTheCauseAndTheFixOfEachFailure) {
  if (!canMakeUsers()) GTEST_SKIP() << "the board's owner is a real user, made as root";
  const BoardUsers& users = boardUsers();
  const RealUser& owner = users.owner;
  struct Case {
    const char* cause;
    std::map<std::string, std::string> files;
    int status;
    /// The line that names the cause: "{board}" stands for the board's directory, "{top}" for
    /// the scratch directory that holds it, "{user}" for the board's owner.
    std::string line;
    std::function<void(const Board&)> arrange = {};  ///< after the board is the owner's
    std::string where = {};  ///< the board's directory in the scratch directory
    /// The check is started by root (through `wrapper`) rather than by the board's owner.
    bool byRoot = false;
    std::vector<std::string> wrapper = {};
    std::vector<std::string> options = {};  ///< after --check
  };
  const auto cfg = [](std::string count, std::vector<std::string> doors,
                      std::string head = "Main Board\r\ndoors.avt\r\ndoors.txt\r\n") {
    std::string text = head + count + "\r\n";
    for (const std::string& door : doors) text += door + "\r\n";
    return text;
  };
  const std::vector<std::string> two = {"Door One,counters/one.cnt", "Door Two,counters/two.cnt"};
  const auto board = [&](std::string configuration) {
    auto files = twoDoors();
    files["molven.cfg"] = std::move(configuration);
    return files;
  };
  auto without = twoDoors();
  without.erase("counters/two.cnt");
  const auto mode = [](std::string path, unsigned bits) {
    return [=](const Board& b) { b.setMode(path, bits); };
  };
  const auto rootsOwn = [](std::string path) {
    return [=](const Board& b) { ::lchown(b.path(path).c_str(), 0, 0); };
  };
  const std::string name28(28, 'n');
  const auto under = [](const std::string& where, const std::map<std::string, std::string>& f) {
    std::map<std::string, std::string> placed;
    for (const auto& [path, bytes] : f) placed[where + "/" + path] = bytes;
    return placed;
  };
  const auto own = [](std::string path, uid_t uid, gid_t gid, unsigned bits) {
    return [=](const Board& b) {
      ASSERT_EQ(::lchown(b.path(path).c_str(), uid, gid), 0) << path;
      b.setMode(path, bits);
    };
  };
  const auto special = [&owner](std::string path, bool socket) {
    return [=, &owner](const Board& b) {
      fs::remove(b.path(path));
      makeSpecial(b.path(path), socket, owner);
    };
  };
  // The board in srv/bbs of a scratch directory of root's, whose srv `arrange` makes as it must.
  const auto inRoots = [&own](std::function<void(const Board&)> arrange) {
    return [=](const Board& b) {
      own("", 0, 0, 0755)(b);
      arrange(b);
    };
  };
  std::string uses;
  for (int n = 0; n < 2000; ++n) uses += "1\r\n";
  auto longOne = twoDoors();  // door 1's counter is over a page: its rewrite needs a journal
  longOne["counters/one.cnt"] = uses;
  const std::string journal = "counters/.one.cnt.molven-journal";
  const uid_t nobody = unknownUid();
  const std::vector<Case> cases = {
      {"a door name over 27 bytes", board(cfg("2", {two[0], name28 + ",counters/two.cnt"})), 5,
       "Why: Door 2's name \"" + name28 +
           "\" is 28 bytes; the most is 27, so that its row keeps "
           "the columns of the bulletin. Shorten it in molven.cfg."},
      {"a door count past 32767", board(cfg("32768", two)), 6,
       "Why: The door count \"32768\" (line 4 of molven.cfg) is out of range: a board has 0 to "
       "16383 doors. Set line 4 to the number of doors listed (2)."},
      {"a negative door count", board(cfg("-1", two)), 9,
       "Why: The door count \"-1\" (line 4 of molven.cfg) is out of range: a board has 0 to "
       "16383 doors. Set line 4 to the number of doors listed (2)."},
      {"a byte-order mark", board("\xEF\xBB\xBF" + cfg("2", two, "\"Quill, pond\"\r\na\r\nb\r\n")),
       9,
       "Why: molven.cfg starts with a UTF-8 byte-order mark (EF BB BF), which an editor put "
       "there: it becomes part of the board's name, so a quoted name is read unquoted and its "
       "fields shift. Fix: sed -i '1s/^\\xEF\\xBB\\xBF//' molven.cfg"},
      {"a bare comma in the board's name", board(cfg("2", two, "Quill, pond\r\na\r\nb\r\n")), 9,
       "Why: Line 1 of molven.cfg, the board's name \"Quill, pond\", holds a comma outside double "
       "quotes, which ends the field: every later field shifts by one. Put the name in double "
       "quotes."},
      {"a door count below the doors listed", board(cfg("1", two)), 9,
       "Why: molven.cfg lists 2 doors, more than its door count \"1\" (line 4 of molven.cfg) "
       "says. Set line 4 to 2."},
      {"a door count that is no number", board(cfg("40000%", two)), 13,
       "Why: The door count \"40000%\" (line 4 of molven.cfg) is no number molven reads. Set "
       "line 4 to the number of doors listed (2)."},
      {"a counter line that is no number",
       [&] {
         auto f = twoDoors();
         f["counters/one.cnt"] = "40000%\r\n";
         return f;
       }(),
       13,
       "Why: Door 1's counter file \"counters/one.cnt\" holds something that is no count: each "
       "use must add a number and a line end (printf '1\\r\\n' >>FILE). Mend or empty the file."},
      {"a door count above the doors listed", board(cfg("3", two)), 52,
       "Why: Door 3 has no line in molven.cfg: its door count \"3\" (line 4 of molven.cfg) is "
       "more than the 2 doors listed. Set line 4 to 2, or add door 3's line."},
      {"an empty plain bulletin path", twoDoors("doors.avt", "\"\""), 52,
       "Why: The plain bulletin's path (line 3 of molven.cfg) is empty. Write the bulletin's path "
       "there."},
      {"no molven.cfg",
       [] {
         auto f = twoDoors();
         f.erase("molven.cfg");
         return f;
       }(),
       53,
       "Why: There is no molven.cfg in {board}: molven reads it from the board's directory. Run "
       "it in the board's directory (or give it with -C DIR), or write molven.cfg there (see "
       "molven(1), CONFIGURATION)."},
      {"a counter file not made", without, 53,
       "Why: Door 2's counter file {board}/counters/two.cnt does not exist, and a run makes no "
       "counter file. Make it empty as the board's owner: touch {board}/counters/two.cnt"},
      {"a history that is no history",
       [] {
         auto f = twoDoors();
         f["history.csv"] = "1234\r\n";
         return f;
       }(),
       54,
       "Why: The history \"history.csv\" holds something other than molven's door history (a "
       "header line \"run,doors,door,name,counter_file,count\" and the blocks of the runs), so a "
       "run never writes to it. Give --history a file of its own: a new name, or move that file "
       "away: mv {board}/history.csv {board}/history.csv.old.",
       {},
       "",
       false,
       {},
       {"--history", "history.csv"}},
      {"one file for both bulletins", twoDoors("doors.txt", "doors.txt"), 55,
       "Why: Lines 2 and 3 of molven.cfg name one file for both bulletins, and the plain bulletin "
       "is still open when the AVATAR bulletin is written. Give each bulletin a file of its own."},
      {"Unix line ends",
       board("Main Board\ndoors.avt\ndoors.txt\n2\nDoor One,counters/one.cnt\n"
             "Door Two,counters/two.cnt\n"),
       62,
       "Why: Lines of molven.cfg end in LF alone (6 of them, the first line 1), and a field of "
       "molven.cfg ends at CR LF or a comma, never at a lone LF, so the lines run together. Fix: "
       "sed -i 's/\\r*$/\\r/' molven.cfg"},
      {"fewer than four lines", board("Main Board\r\ndoors.avt\r\ndoors.txt\r\n"), 62,
       "Why: molven.cfg has 3 lines, and its first four are the board's name, the AVATAR "
       "bulletin, the plain bulletin and the door count. Write all four (see molven(1), "
       "CONFIGURATION)."},
      {"an empty last line", board(cfg("2", two) + "\r\n"), 62,
       "Why: Line 7, the last of molven.cfg, is empty: it reads as a door without a counter file. "
       "Remove it, for example: sed -i '$d' molven.cfg"},
      {"a door without a counter file", board(cfg("3", {two[0], two[1], "Door Three"})), 62,
       "Why: Line 7 of molven.cfg, \"Door Three\", has no comma: each door is its name, a comma "
       "and its counter file. Add the counter file after a comma."},
      {"a counter file on a read-only mount", board(cfg("2", {two[0], "Door Two,ro/two.cnt"})), 70,
       "Why: {board}/ro/two.cnt is on a file system mounted read-only, so it cannot be rewritten. "
       "Mount it read-write (with systemd, add a ReadWritePaths= line for it to the service).",
       [&owner](const Board& b) {
         const std::string ro = b.path("ro");
         fs::create_directories(ro);
         ASSERT_EQ(::mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=64k"), 0) << "needs root";
         b.write("ro/two.cnt", "1\r\n");
         giveTo(ro, owner);
         ::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
       }},
      {"a board directory its group may write", twoDoors(), 75,
       "Why: {board} (owner {user}, group {user}, mode 0775) may be written by its group, so "
       "another user could change molven.cfg; molven trusts molven.cfg only when its owner (or "
       "root) alone may change it and every directory on its way from /. Fix: chmod g-w {board}",
       mode("", 0775)},
      {"a molven.cfg anyone may write", twoDoors(), 75,
       "Why: {board}/molven.cfg (owner {user}, group {user}, mode 0666) may be written by its "
       "group and others, so another user could change molven.cfg; molven trusts molven.cfg only "
       "when its owner (or root) alone may change it and every directory on its way from /. Fix: "
       "chmod go-w {board}/molven.cfg",
       mode("molven.cfg", 0666)},
      {"a molven.cfg made by root", twoDoors(), 75,
       "Why: molven.cfg is owned by root in {user}'s directory {board}, and a run made as {user} "
       "reads no file another user put there. Fix: chown {user} {board}/molven.cfg",
       rootsOwn("molven.cfg")},
      {"a counter file of root's", twoDoors(), 75,
       "Why: {board}/counters/two.cnt (owner root, group root, mode 0644) may not be written by "
       "{user}, the user the run runs as, and a run rewrites it. Fix: chown {user} "
       "{board}/counters/two.cnt (doors that append through a group keep it with chmod g+w)",
       rootsOwn("counters/two.cnt")},
      {"a counter directory closed to the owner", twoDoors(), 75,
       "Why: {board}/counters (owner {user}, group {user}, mode 0600) may not be entered by "
       "{user}, the user the run runs as. Let it in, for example: chmod o+x {board}/counters",
       mode("counters", 0600)},
      {"a board directory that takes no bulletin", twoDoors(), 75,
       "Why: {board} (owner {user}, group {user}, mode 0555) takes no new file from {user}, the "
       "user the run runs as. Fix: chown {user} {board}, or chmod u+w {board} when it is already "
       "theirs",
       mode("", 0555)},
      {"a directory above the board that its group may write", under("srv/bbs", twoDoors()), 75,
       "Why: {top}/srv (owner root, group molven-doors, mode 2775) may be written by its group, so "
       "another user could change molven.cfg; molven trusts molven.cfg only when its owner (or "
       "root) alone may change it and every directory on its way from /. Fix: chmod g-w {top}/srv",
       inRoots(own("srv", 0, users.doorsGroup, 02775)), "srv/bbs"},
      {"a directory above the board of a door user's", under("srv/bbs", twoDoors()), 75,
       "Why: {top}/srv (owner molven-door1, group molven-door1, mode 0755), on the way to "
       "molven.cfg, belongs to molven-door1, who could put another directory in place of "
       "{board}: molven never steps from one user's directory into another user's file, "
       "directory or link (root's may lead anywhere). Fix: chown root {top}/srv, or move the "
       "board out of it",
       inRoots(own("srv", users.door1.uid, users.door1.gid, 0755)), "srv/bbs"},
      {"a board directory a door user made in a sticky directory", under("srv/bbs", twoDoors()), 75,
       "Why: {board} (owner molven-door1, group molven-door1, mode 0755) belongs to molven-door1, "
       "neither root nor {user}, the user the run runs as, so that user could change molven.cfg. "
       "Fix, once you have checked what it holds: chown {user} {board}, or move the board to "
       "directories of {user}'s and root's alone",
       inRoots([&](const Board& b) {
         own("srv", 0, 0, 01777)(b);
         giveTo(b.path("srv/bbs"), users.door1);
       }),
       "srv/bbs"},
      {"a molven.cfg linked into a directory its group may write",
       [] {
         auto f = twoDoors();
         f["counters/board.cfg"] = f["molven.cfg"];
         f.erase("molven.cfg");
         return f;
       }(),
       75,
       "Why: molven.cfg is a link, and its real file lies in {board}/counters (owner {user}, group "
       "molven-doors, mode 2775), which may be written by its group; molven judges molven.cfg "
       "where its real file is. Fix: chmod g-w {board}/counters, or put the file itself in place "
       "of the link",
       [&](const Board& b) {
         fs::create_symlink("counters/board.cfg", b.path("molven.cfg"));
         ASSERT_EQ(::lchown(b.path("molven.cfg").c_str(), owner.uid, owner.gid), 0);
         own("counters", owner.uid, users.doorsGroup, 02775)(b);
       }},
      {"a board owner with no user entry", twoDoors(), 75,
       "Why: The board's owner, user " + std::to_string(nobody) +
           ", who owns {board}, has no entry in the user database, so a run started by root "
           "cannot take its identity. Fix: make that user (useradd -u " +
           std::to_string(nobody) + " NAME), or give the board to its user: chown -R NAME {board}",
       [nobody](const Board& b) {
         giveTo(b.path(), RealUser{"", nobody, nobody, {}});
       },
       "", true},
      {"a switch that could take root back",
       twoDoors(),
       75,
       "Why: After the switch to the board's owner, {user}, molven could take root back (the "
       "process was started with securebits or capabilities that keep it), so the board's owner "
       "could act as root. Start molven as root without them, or as the board's owner: runuser "
       "-u {user} -- molven",
       {},
       "",
       true,
       {"setpriv", "--securebits", "+no_setuid_fixup", "--"}},
      {"a switch the system refuses",
       twoDoors(),
       75,
       "Why: The system refused molven the identity of the board's owner, {user}: the process may "
       "not set users and groups (a service without CAP_SETUID and CAP_SETGID, a container). Give "
       "it those capabilities, or run molven as the board's owner",
       {},
       "",
       true,
       {"setpriv", "--bounding-set=-setgid", "--"}},
      {"a FIFO as a counter file", twoDoors(), 75,
       "Why: Door 2's counter file {board}/counters/two.cnt (owner {user}, group {user}, mode "
       "0644) is a FIFO, not a file: a run reads a counter only from a file, so that nothing can "
       "make it wait. Put an empty file in its place as the board's owner: rm "
       "{board}/counters/two.cnt && touch {board}/counters/two.cnt",
       special("counters/two.cnt", false)},
      {"a device as a counter file", board(cfg("2", {two[0], "Door Two,/dev/zero"})), 75,
       "Why: Door 2's counter file /dev/zero (owner root, group root, mode 0666) is a device, not "
       "a file: a run reads a counter only from a file, so that nothing can make it wait. Name a "
       "file of the door's own for it in molven.cfg."},
      {"a socket as a counter file", twoDoors(), 68,
       "Why: Door 2's counter file {board}/counters/two.cnt (owner {user}, group {user}, mode "
       "0644) is a socket, not a file: a run reads a counter only from a file, so that nothing "
       "can make it wait. Put an empty file in its place as the board's owner: rm "
       "{board}/counters/two.cnt && touch {board}/counters/two.cnt",
       special("counters/two.cnt", true)},
      {"a FIFO as the plain bulletin", twoDoors(), 68,
       "Why: The bulletin {board}/doors.txt (owner {user}, group {user}, mode 0644) is a FIFO, "
       "not a file, and nothing reads it, so a run cannot write the bulletin. Remove it, and the "
       "next run makes the bulletin: rm {board}/doors.txt",
       special("doors.txt", false)},
      {"a long counter in a directory that takes no journal", longOne, 75,
       "Why: Door 1's counter file {board}/counters/one.cnt is over 4 KiB, so its rewrite needs a "
       "journal beside it, and {board}/counters (owner root, group root, mode 0755) takes no new "
       "file from {user}, the user the run runs as. Fix: chown {user} {board}/counters, or chmod "
       "u+w {board}/counters when it is already theirs",
       own("counters", 0, 0, 0755)},
      // In root's directories the owner's run may move nothing of the door user's aside.
      {"every journal name of a long counter taken by a door user", longOne, 75,
       "Why: Door 1's counter file {board}/counters/one.cnt needs a journal beside it to be "
       "rewritten (as every counter file over 4 KiB does), and all 8 names of its journal hold "
       "files molven did not make (owned by molven-door1, named above). Remove them as the board's "
       "owner or root: rm -r {board}/" +
           journal + "*",
       [&](const Board& b) {
         own("", 0, 0, 0755)(b);
         own("counters", 0, 0, 01777)(b);
         for (int n = 0; n < 8; ++n) {
           const std::string name = journal + (n == 0 ? "" : "-" + std::to_string(n));
           b.write(name, "");
           own(name, users.door1.uid, users.door1.gid, 0644)(b);
         }
       }},
      // In the owner's directory the run moves the door user's file aside and takes the name.
      {"a door user's file at the first journal name", longOne, 0,
       "Note: A run moves aside what lies at {board}/" + journal +
           ", which molven did not make, to a name of its own beside it (the name followed by "
           ".molven-set-aside- and six random characters), every byte kept, and takes the name",
       [&](const Board& b) {
         own("counters", owner.uid, users.doorsGroup, 03775)(b);
         b.write(journal, "");
         own(journal, users.door1.uid, users.door1.gid, 0644)(b);
       }},
      {"a missing directory", board(cfg("2", {two[0], "Door Two,none/two.cnt"})), 76,
       "Why: The directory {board}/none on the way to \"none/two.cnt\" does not exist. Make it as "
       "the board's owner: mkdir -p {board}/none"},
      {"a failure with no cause of its own", twoDoors("doors.avt", "a+b.txt"), 64,
       "Why: A path that breaks the name rules of molven.cfg: a character such as + or ;, or a "
       "name part too long. Rename the file and its line."},
      {"a UTF-8 door name",
       board(cfg("2", {two[0],
                       "Mudflat Tr\xC3\xA4"
                       "d\xC3\xAB"
                       "rs,counters/two.cnt"})),
       0,
       "Note: Door 2's name \"Mudflat Tr\xC3\xA4"
       "d\xC3\xAB"
       "rs\" is UTF-8 text, and callers see code "
       "page 437: \"Mudflat Tr\xE2\x94\x9C\xC3\xB1"
       "d\xE2\x94\x9C\xC2\xBD"
       "rs\". Make molven.cfg code "
       "page 437: iconv -f UTF-8 -t CP437//TRANSLIT molven.cfg >molven.cfg.437 && mv "
       "molven.cfg.437 molven.cfg"},
      {"a door count that differs",
       [&] {
         auto f = without;
         f["molven.cfg"] = cfg("3", two);
         return f;
       }(),
       53,
       "Note: The door count \"3\" (line 4 of molven.cfg) differs from the 2 doors listed after "
       "it; a run handles as many doors as the count says. Set line 4 to 2."},
  };
  for (const Case& c : cases) {
    Board checked;
    writeAll(checked, c.files);
    giveTo(checked.path(), owner);
    if (c.arrange) c.arrange(checked);
    const std::string line = filledIn(
        c.line,
        {{"{board}", checked.path(c.where)}, {"{top}", checked.path()}, {"{user}", owner.name}});
    RunOptions options{.wrapper = c.wrapper, .args = {"--check"}, .directory = c.where};
    options.args.insert(options.args.end(), c.options.begin(), c.options.end());
    if (!c.byRoot) options.user = owner;
    const RunResult check = checkUntouched(checked, checked.snapshot(), options, c.cause);
    EXPECT_EQ(check.status, c.status) << c.cause << ": " << check.out;
    EXPECT_NE(check.out.find("\n" + line + "\n"), std::string::npos)
        << c.cause << ": the check says\n"
        << check.out << "and not\n"
        << line;
    EXPECT_EQ(check.out.find("It does not trust"), std::string::npos) << c.cause << ": said twice";
    ::umount2(checked.path("ro").c_str(), MNT_DETACH);
    for (const char* opened : {"", "counters"}) {
      if (checked.exists(opened)) checked.setMode(opened, 0755);
    }
  }
}

}  // namespace
}  // namespace molven::e2e
