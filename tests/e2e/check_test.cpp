// molven --check on the real binary: it predicts what a run does, down to the failure number,
// and changes nothing on the board, not even a timestamp.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cctype>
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

// The first three lines of a molven.cfg. A case adds the fourth, the door count, and the door
// lines itself, so it can make them disagree or leave something out.
const std::string kHead = crlf({"Main Board", "doors.avt", "doors.txt"});

// What a run could change about an entry of the board, read with lstat alone (no file is
// opened): for a file its size, owner, mode and all three times; for a directory (which the
// walk itself lists) and a symbolic link (which following it reads, as a run does) all but the
// access time.
using Stat = std::tuple<std::uint64_t, unsigned, unsigned, unsigned, std::int64_t, std::int64_t,
                        std::int64_t>;

// Each entry is keyed by its full path, so an entry that a check adds, removes or renames makes
// the maps differ as surely as a changed time does. The walk does not follow links to directories,
// and an entry that lstat cannot read throws instead of being left out of the comparison.
std::map<std::string, Stat> stats(const Board& board) {
  std::map<std::string, Stat> found;
  // Nanoseconds since the epoch, which a 32-bit long cannot hold.
  auto nanoseconds = [](const timespec& time) {
    // The seconds are widened to 64 bits before the multiplication, so the product cannot overflow
    // a narrower time type: 2 s and 5 ns give 2000000005.
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
  };
  auto note = [&](const fs::path& entry) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) throw std::runtime_error("lstat " + entry.string());
    const bool readWhenPassed = S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode);
    // A FIFO or a socket keeps its access time here like a file, so a read that moves it is
    // caught; 0 stands in for the entries whose time the walk itself may move between two calls.
    const std::int64_t accessed = readWhenPassed ? 0 : nanoseconds(status.st_atim);
    found[entry.string()] = {static_cast<std::uint64_t>(status.st_size),
                             status.st_mode,
                             status.st_uid,
                             status.st_gid,
                             accessed,
                             nanoseconds(status.st_mtim),
                             nanoseconds(status.st_ctim)};
  };
  // The iterator does not list the directory it starts from, so that one is noted by hand; its
  // change time betrays even a file that was made and removed again.
  note(board.path());
  for (const auto& entry : fs::recursive_directory_iterator(board.path())) note(entry.path());
  return found;
}

// A board of two doors, each counter with a few uses, in a directory of its own.
std::map<std::string, std::string> twoDoors(const std::string& avatarPath = "doors.avt",
                                            const std::string& plainPath = "doors.txt") {
  // Door 1 counts 2 and door 2 counts 5 + 1 + 1 = 7, so a run on this board has a total of 9. The
  // two paths go into molven.cfg as given, quotes included, which lets a case pass an empty, wrong
  // or duplicate one.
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
  // The caller arranges the whole board first: anything changed between this line and the run
  // would be charged to the check.
  const auto before = stats(board);
  const RunResult result = board.run(options);
  // The times are compared before snapshot() opens the files, because that reading may move their
  // access times.
  EXPECT_EQ(stats(board), before) << what << ": a check changed a file's metadata or a directory";
  EXPECT_EQ(board.snapshot(), files) << what << ": a check changed the board's files";
  EXPECT_EQ(result.err, "") << what;
  return result;
}

TEST(Check, ShowsTheCountsARunWritesAndTouchesNothing) {
  // Both states matter: a missing bulletin would have to be made by a run and an existing one
  // replaced, and the check must leave either as it finds it.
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
  // The same board moves two directories down while the run still starts at the top, so it is -C
  // that leads to it. The report is to name the absolute directory although the option was
  // relative.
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
  // 2000 uses of 3 bytes make 6000 bytes, more than a 4096-byte page, which is the size above
  // which a rewrite goes through a journal.
  for (int n = 0; n < 2000; ++n) uses += "1\r\n";
  auto files = twoDoors();
  files["counters/one.cnt"] = uses;
  files["doors.txt"] = files["doors.avt"] = "old\r\n";
  writeAll(board, files);
  // The files and the counters directory go to the owner, the board's own directory does not. The
  // owner can therefore make a journal beside the counter but no replacement beside a bulletin.
  for (const auto& [path, bytes] : files) {
    ASSERT_EQ(::chown(board.path(path).c_str(), owner.uid, owner.gid), 0);
  }
  ASSERT_EQ(::chown(board.path("counters").c_str(), owner.uid, owner.gid), 0);
  // Killed after the zeros over the old bytes, before the new count: the file reads 2 now.
  const RunResult killed =
      board.run({.user = owner, .wrapper = injecting("pwrite64:signal=KILL:when=2")});
  // SIGKILL is 9, so the status is 137. Any other value means the run was not cut off at the
  // second pwrite64 and the board is not in the state this test is about.
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.out;
  ASSERT_TRUE(board.exists("counters/.one.cnt.molven-journal"));
  // The 2000 uses the killed run had counted and this one make 2001, a number the half-rewritten
  // file alone no longer holds: the journal has to supply the rest.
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
  // O_CLOEXEC keeps the lock's open file out of the molven process: a copy inherited there would
  // hold the lock after the thread closes this descriptor, and the check would wait on itself.
  const int lock = ::open(board.path(".molven.cfg.molven-lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_TRUE(lockAsARun(lock));
  // Closing the descriptor is what ends the pretended run, since the lock belongs to the open
  // file.
  std::thread runEnds([lock] {
    std::this_thread::sleep_for(milliseconds(500));
    ::close(lock);
  });
  // The clock starts after the thread, which may already be some way into its 500 ms. The limit of
  // 400 ms below allows for that and still tells waiting from not waiting.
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
  // Unmounted before the results are judged and before either Board is destroyed: while the mount
  // stands, removing `mounted` would delete the files of `board` through it.
  EXPECT_EQ(std::system(("fusermount -u " + mounted.path()).c_str()), 0);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("the run lock reaches the file server only where the FUSE daemon "
                           "carries locks to it"),
            std::string::npos)
      << check.out;
}

// Each board a run fails on: the check ends with the run's own failure number, names where the
// run stops, and changes nothing, where the run would have rewritten counter files first.
TEST(Check, EndsWithTheFailureARunEndsWithAndNamesWhereItStops) {
  // One row: the board's files, the failure both the check and the run must end with, and a piece
  // of the check's text. `asUser` starts both as the unprivileged user the board was handed to;
  // `modes` are pairs of a path and its permission bits, with "" for the board's directory.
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
  // The rows stop a run at different points of its work: it reads molven.cfg, rewrites the
  // counters door by door, then writes the plain bulletin and last the AVATAR one. The sentence
  // must say how far it got. With counters/two.cnt missing, door 1 is already rewritten; with a
  // bad AVATAR path, all counters and the plain bulletin are. Two doors with one counter file are
  // found out earlier, before the first counter is touched.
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
  // A second directory that is never handed over. Its file, mode 0600, is what a run started by
  // root could change by following the planted link, so the value 4711 is compared again at the
  // end.
  Board vault;  // root's
  vault.write("victim", crlf({"4711"}));
  vault.setMode("victim", 0600);
  // The board as the case has it, handed to the unprivileged user.
  auto make = [&vault](const Board& board, const Case& c) {
    // The order matters: files and the link must be in place before the board changes hands, and
    // the modes come last because one of them, 0555 on the board's directory, would refuse new
    // entries to a test that is not root.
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
    // Set when root finds no user "nobody": the run was then not made, its status is -1, and the
    // comparisons below would say nothing about molven.
    if (::testing::Test::IsSkipped()) return;
    EXPECT_EQ(check.status, c.status) << c.what << ": " << check.out;
    // The text stops at the opening quote of the message, so each row states its number once and
    // leaves the wording of the failure to molven.
    const std::string failure = "A run would end with failure " + std::to_string(c.status) + ", \"";
    EXPECT_NE(check.out.find(failure), std::string::npos) << c.what << ": " << check.out;
    EXPECT_NE(check.out.find(c.sentence), std::string::npos) << c.what << ": " << check.out;

    Board run;
    make(run, c);
    EXPECT_EQ(run.run({.asUser = c.asUser}).status, c.status) << c.what << ": the run itself";
    // A directory left at 0555 would refuse the removal of its entries, so both boards are opened
    // again before their destructors clear them away.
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
  // 29 bytes is two over the name column's 27: the table shows 26 of them and an ellipsis, 27
  // columns in all, while the sentence below it quotes the whole name.
  const std::string name(29, 'n');
  auto files = twoDoors();
  files.erase("counters/two.cnt");
  files["molven.cfg"] =
      kHead + crlf({"2", "Door One,counters/one.cnt", name + ",counters/two.cnt"});
  writeAll(board, files);
  const RunResult check = checkUntouched(board, files, {.args = {"--check"}}, "door 2 missing");
  EXPECT_EQ(check.status, 53);
  const std::string counter = board.path("counters/two.cnt");
  // The address of the failure is masked, as it is no part of what this test compares; everything
  // else is matched byte for byte, so a change of wording or of column widths must be made here
  // too.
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
  // A name with an escape sequence that starts with ESC and ends with BEL, followed by the single
  // byte 0x9B. The door's name below carries the same control bytes, so the two ways of showing
  // them can be told apart.
  const std::string where = "esc\x1b]2;x\x07\x9b";
  auto files = twoDoors();
  files["molven.cfg"] =
      kHead + crlf({"2", "\x1b]2;title\x07\x9b,counters/one.cnt", "Door Two,counters/two.cnt"});
  std::map<std::string, std::string> placed;
  for (const auto& [path, bytes] : files) placed[where + "/" + path] = bytes;
  writeAll(board, placed);
  const RunResult check = checkUntouched(board, placed, {.args = {"-C", where, "--check"}}, "OSC");
  EXPECT_EQ(check.status, 0);
  // In a path each such byte becomes a backslash, an x and two hexadecimal digits, so the reader
  // can tell exactly which directory it is: 0x1B is shown as \x1B.
  EXPECT_NE(check.out.find(" in " + board.path() + "/esc\\x1B]2;x\\x07\\x9B\n"), std::string::npos)
      << check.out;
  // In a name the same bytes appear as their code page 437 glyphs in UTF-8: 0x1B as a left arrow,
  // 0x07 as a bullet and 0x9B as a cent sign.
  EXPECT_NE(check.out.find("   1  \xE2\x86\x90]2;title\xE2\x80\xA2\xC2\xA2   "), std::string::npos)
      << check.out;
  for (std::size_t at = 0; at < check.out.size(); ++at) {
    const auto byte = static_cast<unsigned char>(check.out[at]);
    EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F) << "a control byte at " << at;
    // The byte after the last one counts as 0, so the loop never reads past the end. A C1 control
    // in UTF-8 is C2 followed by 80 to 9F; the cent sign, C2 A2, lies outside that range and
    // passes.
    const auto next = at + 1 < check.out.size() ? static_cast<unsigned char>(check.out[at + 1]) : 0;
    EXPECT_FALSE(byte == 0xC2 && next >= 0x80 && next <= 0x9F) << "a C1 control at " << at;
  }
}

// Gives `path` and everything under it to `user`, links themselves included.
void giveTo(const std::string& path, const RealUser& user) {
  ::lchown(path.c_str(), user.uid, user.gid);
  // The iterator does not enter linked directories and lchown changes a link rather than its
  // target, so nothing outside `path` changes hands.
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
      // Goes on behind the inserted value: a value that holds its own mark would otherwise be
      // replaced again without end.
      at += value.size();
    }
  }
  return text;
}

// Makes a FIFO or a socket at `path`, the owner's, mode 0644.
void makeSpecial(const std::string& path, bool socket, const RealUser& owner) {
  if (socket) {
    // bind makes the entry in the file system, and closing the socket leaves it there, which is
    // just what is wanted: a socket file nobody listens on.
    const int made = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the field holds is copied, and the structure starts zeroed, so
    // the path always ends in a zero byte. A path longer than that would be cut and the socket
    // made under another name.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(made, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(made);
  } else {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
  }
  ASSERT_EQ(::lchown(path.c_str(), owner.uid, owner.gid), 0);
  // The mode is set outright because the umask takes bits from the one a FIFO or a socket is made
  // with, and the expected lines quote 0644.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
}

// A cause the check names, on a board that makes it; "{board}" in its line stands for the board's
// directory, "{top}" for the scratch directory that holds it, "{user}" for the board's owner and
// "{nobody}" for a user id no entry of the user database has.
struct CauseCase {
  // Also the source of the test's name through caseName, so two causes may not differ in
  // punctuation or in the case of a word's first letter alone: gtest refuses two tests of one
  // name.
  const char* cause;
  // Paths are relative to the scratch directory, so a board that lies in `where` has that prefix
  // here. Empty where `arrange` has to write the files itself, as on a disk it mounts first.
  std::map<std::string, std::string> files;
  int status;        ///< what the check and then a run on the same board end with
  // "Why: " opens the line that explains the failure, "Note: " one that remarks on something that
  // does not itself end the run. The line is written without its line end, and in full.
  std::string line;  ///< the line of the check that names the cause
  /// What the case does to the board once it is the owner's, given the board's users.
  std::function<void(const Board&, const BoardUsers&)> arrange = {};
  std::string where = {};  ///< the board's directory in the scratch directory
  /// The check and the run are started by root (through `wrapper`) rather than by the board's
  /// owner.
  bool byRoot = false;
  // Put before molven in the check and in the run alike, to change what the process starts with:
  // its capabilities, its current directory or its limit of open files.
  std::vector<std::string> wrapper = {};
  std::vector<std::string> options = {};  ///< after --check, and for the run
  /// Why no board of a test makes the row, where none does: the case is then skipped.
  std::string skipped = {};
};

// A lease the set-up of a case holds on a board file for the test, as another program may; let
// go after the run.
int caseLease = -1;

// A case as a failing test names it: by its cause.
void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.cause; }

// The test's name of a case: its cause in upper camel case, "a door name over 27 bytes" as
// "ADoorNameOver27Bytes".
std::string caseName(const ::testing::TestParamInfo<CauseCase>& info) {
  std::string name;
  bool wordStarts = true;
  for (const char c : std::string(info.param.cause)) {
    // An apostrophe disappears without starting a word, so "the board's name" becomes
    // TheBoardsName and not TheBoardSName.
    if (c == '\'') continue;
    // Everything else that is no letter or digit is dropped and starts a word: gtest takes only
    // letters, digits and underscores in a test's name. "a byte-order mark" becomes
    // AByteOrderMark. The cast is needed because isalnum is undefined for a negative char.
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      wordStarts = true;
      continue;
    }
    name += wordStarts ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStarts = false;
  }
  return name;
}

// Sets the owner, group and mode of `path` on `b`.
void own(const Board& b, const std::string& path, uid_t uid, gid_t gid, unsigned bits) {
  // The owner is set before the mode, because a change of owner may drop set-user-ID and
  // set-group-ID bits, and modes such as 02775 have to hold in full.
  ASSERT_EQ(::lchown(b.path(path).c_str(), uid, gid), 0) << path;
  b.setMode(path, bits);
}

// The journal's first name beside door 1's counter file.
const std::string kLongJournal = "counters/.one.cnt.molven-journal";

// `text` in UTF-16LE without a byte-order mark, as a Windows door appends ASCII text.
std::string utf16(const std::string& text) {
  std::string wide;
  // Each byte is followed by a zero byte, so "1\r\n" becomes the six bytes 31 00 0D 00 0A 00. This
  // is right for ASCII alone.
  for (const char c : text) wide += std::string{c, '\0'};
  return wide;
}

// Every row of the failure-cause table that a run can end with, each on a board that makes it, and
// the rows no board here makes, each with the reason.
std::vector<CauseCase> causeCases() {
  using Arrange = std::function<void(const Board&, const BoardUsers&)>;
  // Builds a molven.cfg from its parts without checking them against each other. The count is
  // text, so a row can pass "-1" or "40000%", or 3 with two doors; `head` replaces the first three
  // lines together.
  const auto cfg = [](std::string count, std::vector<std::string> doors,
                      std::string head = "Main Board\r\ndoors.avt\r\ndoors.txt\r\n") {
    std::string text = head + count + "\r\n";
    for (const std::string& door : doors) text += door + "\r\n";
    return text;
  };
  const std::vector<std::string> two = {"Door One,counters/one.cnt", "Door Two,counters/two.cnt"};
  // Keeps both counter files of twoDoors and changes the configuration alone, so a row about
  // molven.cfg has no second fault in its counters.
  const auto board = [&](std::string configuration) {
    auto files = twoDoors();
    files["molven.cfg"] = std::move(configuration);
    return files;
  };
  auto without = twoDoors();
  without.erase("counters/two.cnt");
  const auto mode = [](std::string path, unsigned bits) -> Arrange {
    // Captured by value: the closure runs in the test, long after `path` is gone.
    return [=](const Board& b, const BoardUsers&) { b.setMode(path, bits); };
  };
  const auto rootsOwn = [](std::string path) -> Arrange {
    // Runs after the whole board was given to the owner, and takes this one entry back for root.
    return [=](const Board& b, const BoardUsers&) { ::lchown(b.path(path).c_str(), 0, 0); };
  };
  const std::string name28(28, 'n');
  const auto under = [](const std::string& where, const std::map<std::string, std::string>& f) {
    std::map<std::string, std::string> placed;
    for (const auto& [path, bytes] : f) placed[where + "/" + path] = bytes;
    return placed;
  };
  const auto special = [](std::string path, bool socket) -> Arrange {
    return [=](const Board& b, const BoardUsers& users) {
      // The path has to be free first, as neither mkfifo nor bind takes a name that is in use.
      fs::remove(b.path(path));
      makeSpecial(b.path(path), socket, users.owner);
    };
  };
  // The board in srv/bbs of a scratch directory of root's, whose srv `arrange` makes as it must.
  const auto inRoots = [](Arrange arrange) -> Arrange {
    return [=](const Board& b, const BoardUsers& users) {
      // The owner was given the scratch directory along with everything in it; root takes the top
      // back before `arrange` deals with srv, so that the expected complaint is about srv or what
      // lies below it.
      own(b, "", 0, 0, 0755);
      arrange(b, users);
    };
  };
  std::string uses;
  for (int n = 0; n < 2000; ++n) uses += "1\r\n";
  auto longOne = twoDoors();  // door 1's counter is over a page: its rewrite needs a journal
  longOne["counters/one.cnt"] = uses;
  const auto withCounter = [](std::string bytes) {
    auto files = twoDoors();
    files["counters/two.cnt"] = std::move(bytes);
    return files;
  };
  // A row that no board of this test makes.
  const auto unmade = [](const char* cause, int status, const std::string& why) {
    // Keeps the cause in the table and in the test list as a skipped test with its reason, so a
    // reader sees that the number is accounted for. The files stay empty because such a row never
    // gets as far as writing a board.
    CauseCase row{cause, {}, status, ""};
    row.skipped = "no board here makes failure " + std::to_string(status) + ": " + why;
    return row;
  };
  std::vector<std::string> manyDoors;  // one door past the 255 a board's bulletin lists
  std::map<std::string, std::string> manyCounters;
  for (int door = 1; door <= 256; ++door) {
    const std::string counter = "counters/" + std::to_string(door) + ".cnt";
    manyDoors.push_back("Door " + std::to_string(door) + "," + counter);
    // An empty file is a counter in order, so no counter before the last door gives the run a
    // reason to stop.
    manyCounters[counter] = "";
  }
  manyCounters["molven.cfg"] = cfg("256", manyDoors);
  // The values go by position: cause, files, status, line, arrange, where, byRoot, wrapper,
  // options. A row that sets a late one fills those before it with {}, "" or false, so a new
  // member in the middle would shift them all. Some rows break two things at once, to fix which
  // cause is named.
  return {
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
         // The file's one line starts like a number and then breaks off with a percent sign. Door
         // 1 is the first counter read, and a run ends there with 13 instead of counting 40000.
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
         // An existing file whose first line is not the header. `options` at the end of the row
         // names it with --history for the check and for the run, and the expected mv gives it a
         // name out of the way.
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
       [](const Board& b, const BoardUsers& users) {
         const std::string ro = b.path("ro");
         // The order is fixed by the mount: make the directory, mount a writable tmpfs over it,
         // put the file in and give it away, and only then remount it read-only. The file is the
         // owner's by then, so its permissions cannot be the cause.
         fs::create_directories(ro);
         ASSERT_EQ(::mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=64k"), 0) << "needs root";
         b.write("ro/two.cnt", "1\r\n");
         giveTo(ro, users.owner);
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
       inRoots([](const Board& b, const BoardUsers& users) {
         // 02775 is set-group-ID plus write for the group. Root owns this directory and the board
         // below it is in order, but whoever may write here could swap the whole board for
         // another.
         own(b, "srv", 0, users.doorsGroup, 02775);
       }),
       "srv/bbs"},
      {"a directory above the board of a door user's", under("srv/bbs", twoDoors()), 75,
       "Why: {top}/srv (owner molven-door1, group molven-door1, mode 0755), on the way to "
       "molven.cfg, belongs to molven-door1, who could put another directory in place of "
       "{board}: molven never steps from one user's directory into another user's file, "
       "directory or link (root's may lead anywhere). Fix: chown root {top}/srv, or move the "
       "board out of it",
       inRoots([](const Board& b, const BoardUsers& users) {
         // No one but its owner may write here, and still it is refused: the owner of a directory
         // can rename what lies in it.
         own(b, "srv", users.door1.uid, users.door1.gid, 0755);
       }),
       "srv/bbs"},
      {"a board directory a door user made in a sticky directory", under("srv/bbs", twoDoors()), 75,
       "Why: {board} (owner molven-door1, group molven-door1, mode 0755) belongs to molven-door1, "
       "neither root nor {user}, the user the run runs as, so that user could change molven.cfg. "
       "Fix, once you have checked what it holds: chown {user} {board}, or move the board to "
       "directories of {user}'s and root's alone",
       inRoots([](const Board& b, const BoardUsers& users) {
         // Mode 01777 is that of /tmp: anyone may make entries, but not move another user's. So
         // the expected line does not name srv, and the cause left is that bbs belongs to door1.
         own(b, "srv", 0, 0, 01777);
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
       [](const Board& b, const BoardUsers& users) {
         const RealUser& owner = users.owner;
         fs::create_symlink("counters/board.cfg", b.path("molven.cfg"));
         // The link was made by root after the board changed hands, so it has to be given to the
         // owner too, or its ownership could be a cause of its own.
         ASSERT_EQ(::lchown(b.path("molven.cfg").c_str(), owner.uid, owner.gid), 0);
         own(b, "counters", owner.uid, users.doorsGroup, 02775);
       }},
      {"a board owner with no user entry", twoDoors(), 75,
       "Why: The board's owner, user {nobody}, who owns {board}, has no entry in the user "
       "database, so a run started by root cannot take its identity. Fix: make that user (useradd "
       "-u {nobody} NAME), or give the board to its user: chown -R NAME {board}",
       [](const Board& b, const BoardUsers&) {
         // The whole board goes to a number that no user has, and the run is started by root (the
         // true at the end of the row), which must look up the owner to become that user.
         const uid_t nobody = unknownUid();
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
      {"a long counter in a directory that takes no journal", longOne, 0,
       "Note: Door 1's counter file {board}/counters/one.cnt is over 4 KiB, so its rewrite needs a "
       "journal beside it, and {board}/counters (owner {user}, group {user}, mode 0555) takes no "
       "new file from {user}, the user the run runs as: a run counts it and leaves it as it is "
       "(it reads as its count, so no use is lost), and it grows with each use until its journal "
       "can be made. Fix: chown {user} {board}/counters, or chmod u+w {board}/counters when it is "
       "already theirs",
       mode("counters", 0555)},
      // In directories of root's the owner's run may move nothing of the door user's aside (and
      // writes its own bulletins in place).
      {"every journal name of a long counter taken by a door user", longOne, 0,
       "Note: Door 1's counter file {board}/counters/one.cnt is over 4 KiB, so its rewrite needs a "
       "journal beside it, and all 8 names of its journal hold files molven did not make (owned "
       "by molven-door1, named above): a run counts it and leaves it as it is (it reads as its "
       "count, so no use is lost), and it grows with each use until its journal can be made. "
       "Remove them as the board's owner or root: rm -r {board}/" +
           kLongJournal + "*",
       [](const Board& b, const BoardUsers& users) {
         // Both bulletins must exist already: the lines below take the board's directory from the
         // owner, who could then no longer make them, and the run would fail instead of ending
         // with 0.
         for (const char* bulletin : {"doors.txt", "doors.avt"}) {
           b.write(bulletin, "");
           own(b, bulletin, users.owner.uid, users.owner.gid, 0644);
         }
         own(b, "", 0, 0, 0755);
         // In a sticky directory of root's the owner may add a file but not rename or remove
         // door1's, so no name can be freed.
         own(b, "counters", 0, 0, 01777);
         for (int n = 0; n < 8; ++n) {
           // The eight names are the plain one for n = 0 and then -1 to -7. All must be taken: the
           // expected line speaks of all 8, and a free one would make this another case.
           const std::string name = kLongJournal + (n == 0 ? "" : "-" + std::to_string(n));
           b.write(name, "");
           own(b, name, users.door1.uid, users.door1.gid, 0644);
         }
       }},
      // In the owner's directory the run moves the door user's file aside and takes the name.
      {"a door user's file at the first journal name", longOne, 0,
       "Note: A run moves aside what lies at {board}/" + kLongJournal +
           ", which molven did not make, to a name of its own beside it (the name followed by "
           ".molven-set-aside- and six random characters), every byte kept, and takes the name",
       [](const Board& b, const BoardUsers& users) {
         // 03775 adds the sticky bit to set-group-ID and group write. The directory is the
         // owner's, and a directory's owner may rename any entry even when it is sticky, which is
         // why the file can be moved aside here.
         own(b, "counters", users.owner.uid, users.doorsGroup, 03775);
         b.write(kLongJournal, "");
         own(b, kLongJournal, users.door1.uid, users.door1.gid, 0644);
       }},
      {"a missing directory", board(cfg("2", {two[0], "Door Two,none/two.cnt"})), 76,
       "Why: The directory {board}/none on the way to \"none/two.cnt\" does not exist. Make it as "
       "the board's owner: mkdir -p {board}/none"},
      {"a failure with no cause of its own", twoDoors("doors.avt", "a+b.txt"), 64,
       "Why: A path that breaks the name rules of molven.cfg: a character such as + or ;, or a "
       "name part too long. Rename the file and its line."},
      {"a counter field over 32766 bytes", withCounter(std::string(40000, '1') + "\r\n"), 5,
       "Why: A value outside what an operation takes: a field of molven.cfg or of a counter file "
       "over 32,766 bytes, or a door name over 27 bytes, which a bulletin row cannot take."},
      {"a counter line too large for a count", withCounter("1e39\r\n"), 6,
       "Why: A number too large: one in a counter file too large for a count, a door count "
       "outside -32768 to 32767, or a sum beyond the range of a count."},
      {"a door past 255", manyCounters, 52,
       "Why: An empty path: the door count (line 4) is above the doors listed, or a bulletin's "
       "line is empty; or a door past 255."},
      {"one counter file for two doors", board(cfg("2", {two[0], "Door Two,counters/one.cnt"})), 55,
       "Why: Two of the run's files are one file: one counter file for two doors, a counter file "
       "or a bulletin that is molven.cfg or a counter file, or both bulletins naming one file. "
       "Give each its own file."},
      {"a counter whose last line is only spaces", withCounter("1\r\n   "), 62,
       "Why: molven.cfg ends in the middle of its fields: fewer than four fields, a door name "
       "with no path (often from lines with LF alone, as a Unix editor writes them), or an empty "
       "or blank last line; or a counter file whose last line is only spaces, with no line end."},
      {"a device name as the AVATAR bulletin", twoDoors("COM1:"), 68,
       "Why: A drive letter, or a device that does not exist here (COM1:, LPT1:, PIPE:), a FIFO "
       "that nothing reads named as a bulletin, or a socket named as a counter file. Name a file "
       "instead."},
      {"a molven.cfg linked into a directory whose name begins the board's",
       under("srv/bb", {{"board.cfg", twoDoors()["molven.cfg"]}}), 75,
       "Why: molven.cfg is a link, and its real file lies in {top}/srv/bb (owner {user}, group "
       "molven-doors, mode 2775), which may be written by its group; molven judges molven.cfg "
       "where its real file is. Fix: chmod g-w {top}/srv/bb, or put the file itself in place of "
       "the link",
       [](const Board& b, const BoardUsers& users) {
         fs::create_directories(b.path("srv/bbs/counters"));
         for (const auto& [path, bytes] : twoDoors()) {
           // molven.cfg is left out because its name is taken by the link made next, which leads
           // to the copy in srv/bb.
           if (path != "molven.cfg") b.write("srv/bbs/" + path, bytes);
         }
         fs::create_symlink("../bb/board.cfg", b.path("srv/bbs/molven.cfg"));
         giveTo(b.path("srv"), users.owner);
         // Only srv/bb is open to the group. Its path is the beginning of the board's own,
         // srv/bbs, as text but not as a directory, so a comparison of plain strings would take
         // one for the other and name the wrong place.
         own(b, "srv/bb", users.owner.uid, users.doorsGroup, 02775);
       },
       "srv/bbs"},
      // The first cause that finds is the one named: the file, not the journal's directory.
      {"a long counter of root's in a directory of root's", longOne, 75,
       "Why: {board}/counters/one.cnt (owner root, group root, mode 0644) may not be written by "
       "{user}, the user the run runs as, and a run rewrites it. Fix: chown {user} "
       "{board}/counters/one.cnt (doors that append through a group keep it with chmod g+w)",
       [](const Board& b, const BoardUsers&) {
         // Two obstacles at once: the owner can neither write the counter nor make a journal in
         // its directory. A counter that may not be written ends the run with 75, whereas a
         // journal that cannot be made would only have been a note.
         own(b, "counters/one.cnt", 0, 0, 0644);
         own(b, "counters", 0, 0, 0755);
       }},
      unmade("reading past a program's built-in data", 4, "molven has no built-in data"),
      unmade("no memory for a buffer or the door table", 7,
             "a limit that leaves too little memory for the door table also stops the program's "
             "start, at a size of each build's own (the sanitized build reserves terabytes of "
             "address space)"),
      unmade("no memory for a text", 14, "as no memory for the door table"),
      unmade("an MS-DOS device timeout", 24, "a run on Linux never raises it"),
      unmade("an MS-DOS device fault", 25, "a run on Linux never raises it"),
      unmade("an MS-DOS printer out of paper", 27, "a run on Linux never raises it"),
      unmade("an input/output error of the disk", 57,
             "a disk of the test's own does not fail: the crash sweep (CrashSweep.*) makes the "
             "system calls fail instead"),
      unmade("an earlier run holding the run lock", 70,
             "the check and then the run would each wait out the ten-second bound; "
             "LiveBoard.ASecondRunWaits* holds a run's side"),
      unmade("an MS-DOS disk not ready", 71, "a run on Linux never raises it"),
      {"a counter file under another program's lease", twoDoors(), 70,
       "Why: A file is held or cannot be written: an earlier run of the board still held it "
       "after 10 seconds (its run lock, .molven.cfg.molven-lock), a file is locked or busy, or "
       "the file is on a read-only file system. Let the other run end, or find what holds the "
       "file (fuser FILE).",
       [](const Board& b, const BoardUsers&) {
         ::signal(SIGIO, SIG_IGN);  // the kernel tells the holder of a broken lease with SIGIO
         // A read lease needs a descriptor open for reading only, and it clashes with another
         // program's opening of the counter for writing. The descriptor is kept in a global so
         // that the lease lasts through the check and the run; the test closes it after both.
         caseLease = ::open(b.path("counters/two.cnt").c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(::fcntl(caseLease, F_SETLEASE, F_RDLCK), 0);
       }},
      {"a board on a disk with no room for a bulletin",
       {},
       61,
       "Why: No room, or past the file-size limit, for a rewritten file or a bulletin. Free space "
       "there (df shows it).",
       [](const Board& b, const BoardUsers& users) {
         const std::string disk = b.path("disk");
         // The row's own files are empty because the disk must be mounted before anything is
         // written into it.
         fs::create_directories(disk);
         ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << "needs root";
         for (const auto& [path, bytes] : twoDoors()) b.write("disk/" + path, bytes);
         giveTo(disk, users.owner);
         // Filled after the board's files are in place and given away, so the counters exist but
         // no block is left for a bulletin.
         fillFileSystem(disk + "/filler");
       },
       "disk"},
      {"a current directory that was removed",
       twoDoors(),
       76,
       "Why: A directory of a path does not exist, or the current directory was removed. Make it "
       "with mkdir -p.",
       {},
       "",
       false,
       {"sh", "-c", "gone=$(mktemp -d) && cd \"$gone\" && rmdir \"$gone\" && exec \"$0\" \"$@\""}},
      // The run's lock and molven.cfg take the handles left, and a bulletin's replacement finds
      // none.
      {"no file handle left for a bulletin",
       twoDoors(),
       67,
       "Why: No file handle left (the limit ulimit -n shows), or the directory takes no new entry. "
       "Raise the limit, or make room in the directory.",
       {},
       "",
       false,
       {"sh", "-c", "exec 3<&-; ulimit -n 8 && exec \"$0\" \"$@\""}},
      unmade("an MS-DOS disk media error", 72, "a run on Linux never raises it"),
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
         // Two things are wrong: counters/two.cnt is missing and the count says 3. The run stops
         // at door 2 with 53 before it misses door 3, so the wrong count appears as a note beside
         // the cause and not as the cause.
         auto f = without;
         f["molven.cfg"] = cfg("3", two);
         return f;
       }(),
       53,
       "Note: The door count \"3\" (line 4 of molven.cfg) differs from the 2 doors listed after "
       "it; a run handles as many doors as the count says. Set line 4 to 2."},
      {"a molven.cfg copied from DOS in upper case",
       [] {
         auto f = twoDoors();
         f["MOLVEN.CFG"] = f["molven.cfg"];
         f.erase("molven.cfg");
         return f;
       }(),
       53,
       "Why: There is no molven.cfg in {board}, and {board}/MOLVEN.CFG is there: molven reads "
       "molven.cfg by that name alone, in lower case. If that file is the board's configuration, "
       "rename it: mv {board}/MOLVEN.CFG {board}/molven.cfg"},
      {"a counter path with a typo", board(cfg("2", {two[0], "Door Two,counters/twos.cnt"})), 53,
       "Why: Door 2's counter file {board}/counters/twos.cnt does not exist: line 6 of molven.cfg "
       "names \"counters/twos.cnt\"; {board}/counters/two.cnt exists, and no other path of the "
       "board names it: correct the line. An empty file made at the missing name would be "
       "counted in place of the door's own."},
      {"a counter directory in another case",
       board(cfg("2", {two[0], "Door Two,COUNTERS/two.cnt"})), 76,
       "Why: The directory {board}/COUNTERS on the way to \"COUNTERS/two.cnt\" does not exist: "
       "line 6 of molven.cfg names \"COUNTERS/two.cnt\"; {board}/counters exists: correct the "
       "line. A directory made at the missing name would put the file where nothing else looks "
       "for it."},
      {"a counter file in another case", board(cfg("2", {two[0], "Door Two,counters/TWO.CNT"})), 53,
       "Why: Door 2's counter file {board}/counters/TWO.CNT does not exist: line 6 of molven.cfg "
       "names \"counters/TWO.CNT\"; {board}/counters/two.cnt exists, and no other path of the "
       "board names it: correct the line. An empty file made at the missing name would be "
       "counted in place of the door's own."},
      {"a counter path beside files of its extension that no line names",
       [&] {
         auto f = board(cfg("2", {two[0], "Door Two,counters/reeds.cnt"}));
         // tiles.cnt and two.cnt share the extension of the missing reeds.cnt and no line names
         // them, so both are offered. one.cnt is named by door 1, and notes.txt has another
         // extension, so neither may appear.
         f["counters/tiles.cnt"] = "1\r\n";
         f["counters/notes.txt"] = "";
         return f;
       }(),
       53,
       "Why: Door 2's counter file {board}/counters/reeds.cnt does not exist: line 6 of molven.cfg "
       "names \"counters/reeds.cnt\"; {board}/counters/tiles.cnt and {board}/counters/two.cnt "
       "exist, and no other path of the board names them: correct the line. An empty file made at "
       "the missing name would be counted in place of the door's own."},
      {"a bulletin directory with a typo", twoDoors("doors.avt", "bulletns/doors.txt"), 76,
       "Why: The directory {board}/bulletns on the way to \"bulletns/doors.txt\" does not exist: "
       "line 3 of molven.cfg names \"bulletns/doors.txt\"; {board}/bulletins exists: correct the "
       "line. A directory made at the missing name would put the file where nothing else looks "
       "for it.",
       [](const Board& b, const BoardUsers&) { fs::create_directory(b.path("bulletins")); }},
      {"a history directory in another case",
       twoDoors(),
       76,
       "Why: The directory {board}/History on the way to \"History/doors.csv\" does not exist: "
       "--history names \"History/doors.csv\"; {board}/history exists: correct the option. A "
       "directory made at the missing name would put the file where nothing else looks for it.",
       [](const Board& b, const BoardUsers&) { fs::create_directory(b.path("history")); },
       "",
       false,
       {},
       {"--history", "History/doors.csv"}},
      {"a plain bulletin a door user made in a sticky board directory",
       [] {
         auto f = twoDoors();
         f["doors.txt"] = "";
         return f;
       }(),
       75,
       "Why: The plain bulletin {board}/doors.txt (owner molven-door1, group molven-door1, mode "
       "0644) belongs to molven-door1, not to {user}, the user the run runs as, and a run writes "
       "no file of another user's in {board} (owner {user}, group molven-doors, mode 1775): it "
       "could be a link into that user's files. Remove it as root or as the owner of {board}, and "
       "the next run makes it anew: rm {board}/doors.txt",
       [](const Board& b, const BoardUsers& users) {
         // The directory takes files from the whole group, so a door user can be first at the
         // bulletin's name. Only the ownership of doors.txt stands in the way: its content is
         // empty and the directory is the owner's.
         own(b, "", users.owner.uid, users.doorsGroup, 01775);
         own(b, "doors.txt", users.door1.uid, users.door1.gid, 0644);
       }},
      {"a history a door user made in a sticky board directory",
       [] {
         auto f = twoDoors();
         f["history.csv"] = "";
         return f;
       }(),
       75,
       "Why: The history {board}/history.csv (owner molven-door1, group molven-door1, mode 0644) "
       "belongs to molven-door1, not to {user}, the user the run runs as, and a run writes no file "
       "of another user's in {board} (owner {user}, group molven-doors, mode 1775): it could be a "
       "link into that user's files. Once you have checked what it holds, give it to {user} as "
       "root: chown {user} {board}/history.csv",
       [](const Board& b, const BoardUsers& users) {
         own(b, "", users.owner.uid, users.doorsGroup, 01775);
         // The remedy differs from the bulletin's: a history holds earlier runs, so the line
         // expected here gives the file to the owner rather than removing it.
         own(b, "history.csv", users.door1.uid, users.door1.gid, 0644);
       },
       "",
       false,
       {},
       {"--history", "history.csv"}},
      {"a plain bulletin not made yet on a read-only mount",
       board(cfg("2", two, "Main Board\r\ndoors.avt\r\nro/doors.txt\r\n")), 70,
       "Why: The plain bulletin {board}/ro/doors.txt is not made yet, and its directory {board}/ro "
       "is on a file system mounted read-only, so a run cannot make it. Mount it read-write (with "
       "systemd, add ReadWritePaths={board}/ro to the service).",
       [](const Board& b, const BoardUsers& users) {
         const std::string ro = b.path("ro");
         fs::create_directories(ro);
         ASSERT_EQ(::mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=64k"), 0) << "needs root";
         // Given to the owner while the mount is still writable, as a change of owner fails on a
         // read-only one. Nothing is put in: the bulletin is to be missing.
         giveTo(ro, users.owner);
         ::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
       }},
      {"a plain bulletin path with a typo beside the bulletin",
       [] {
         auto f = twoDoors("doors.avt", "dors.txt");
         // The existing doors.txt is what makes dors.txt look like a slip. A run would succeed by
         // making a new file, so the status is 0 and the check can only remark on it.
         f["doors.txt"] = "old\r\n";
         return f;
       }(),
       0,
       "Note: The plain bulletin {board}/dors.txt is not made yet, and a run would make it: line 3 "
       "of molven.cfg names \"dors.txt\"; {board}/doors.txt exists, and no other path of the board "
       "names it: correct the line, or a run writes it where nothing else looks for it"},
      {"a history with a typo beside the history",
       [] {
         auto f = twoDoors();
         // The real history exists, empty, and the option at the end of the row misspells it with
         // two letters exchanged; no line of molven.cfg is involved, so the advice is to correct
         // the option.
         f["history.csv"] = "";
         return f;
       }(),
       0,
       "Note: The history {board}/histroy.csv is not made yet, and a run would make it: --history "
       "names \"histroy.csv\"; {board}/history.csv exists, and no other path of the board names "
       "it: correct the option, or a run writes it where nothing else looks for it",
       {},
       "",
       false,
       {},
       {"--history", "histroy.csv"}},
      {"a counter file a Windows door wrote in UTF-16",
       [&] {
         auto f = twoDoors();
         // Three uses are written and the line expects a count of 2, so one of them is lost to the
         // encoding: that is the damage the note warns of. The two bytes in front are the UTF-16LE
         // byte-order mark.
         f["counters/two.cnt"] = "\xFF\xFE" + utf16("1\r\n1\r\n1\r\n");
         return f;
       }(),
       0,
       "Note: Door 2's counter file {board}/counters/two.cnt is UTF-16 text, as a Windows door may "
       "write it (it starts with a UTF-16 byte-order mark), and the counting rules read plain "
       "text: a byte-order mark or a 0x00 is no part of a number, so a number may be lost or read "
       "as another; a run would count 2 from it now. Convert it in place: iconv -f UTF-16 -t "
       "ASCII {board}/counters/two.cnt >{board}/counters/two.cnt.new && cat "
       "{board}/counters/two.cnt.new >{board}/counters/two.cnt && rm {board}/counters/two.cnt.new; "
       "and set the door to write plain ASCII text"},
      {"uses appended in UTF-16 to plain counter files",
       [&] {
         auto f = twoDoors();
         // Without a byte-order mark the zero bytes are the sign to go by. Door 1 still counts 2 +
         // 1 = 3, so the number alone would not give the trouble away; door 2, in the same state,
         // is named at the end of door 1's note.
         f["counters/one.cnt"] = "2\r\n" + utf16("1\r\n");
         f["counters/two.cnt"] = "5\r\n" + utf16("12\r\n");
         return f;
       }(),
       0,
       "Note: Door 1's counter file {board}/counters/one.cnt is UTF-16 text, as a Windows door may "
       "write it (it holds 0x00 bytes beside its digits), and the counting rules read plain text: "
       "a byte-order mark or a 0x00 is no part of a number, so a number may be lost or read as "
       "another; a run would count 3 from it now. Convert it in place: tr -d '\\000\\376\\377' < "
       "{board}/counters/one.cnt >{board}/counters/one.cnt.new && cat "
       "{board}/counters/one.cnt.new >{board}/counters/one.cnt && rm {board}/counters/one.cnt.new; "
       "and set the door to write plain ASCII text. The same holds for door 2"},
      {"a counter file whose last use has no line end",
       [&] {
         auto f = twoDoors();
         // 2000 + 30 + 111 = 2141. The last number stands without a line end, in a file of 6000 +
         // 4 + 3 = 6007 bytes.
         f["counters/two.cnt"] = uses + "30\r\n111";  // the end past the first read's
         return f;
       }(),
       0,
       "Note: Door 2's counter file {board}/counters/two.cnt ends without a line end after its "
       "last "
       "number (\"111\"), so the next use's number runs into it (\"1\" and then \"1\" read as 11); "
       "a run would count 2141 from it now. End it: printf '\\r\\n' >>{board}/counters/two.cnt, "
       "and make the door end each use with a line end (printf '1\\r\\n')"},
      {"a Ctrl-Z in a counter file",
       [&] {
         auto f = twoDoors();
         // The mark stands at offset 6000 + 3 = 6003, counted from 0, and the count is 2000 + 1 =
         // 2001: the use after it is not counted. The literal is split because \x1A followed by a
         // 1 would be read as one longer escape.
         f["counters/two.cnt"] = uses + "1\r\n\x1A" + "1\r\n";
         return f;
       }(),
       0,
       "Note: Door 2's counter file {board}/counters/two.cnt holds the byte 0x1A (Ctrl-Z, an "
       "end-of-file mark) at byte 6003, where a run stops reading it: what follows it, and each "
       "use a "
       "door appends after it, is never counted, and the rewrite drops it; a run would count 2001 "
       "from it now. Make the door append no Ctrl-Z, and remove it: tr -d '\\032' < "
       "{board}/counters/two.cnt >{board}/counters/two.cnt.new && cat "
       "{board}/counters/two.cnt.new >{board}/counters/two.cnt && rm {board}/counters/two.cnt.new"},
      {"a byte-order mark before a board name a run takes",
       board("\xEF\xBB\xBF" + cfg("2", two, "Quillpond BBS\r\ndoors.avt\r\ndoors.txt\r\n")), 0,
       "Note: The board's name \"\u2229\u2557\u2510Quillpond BBS\" holds a UTF-8 byte-order mark "
       "(EF BB BF, shown as \u2229\u2557\u2510), which an editor put first in molven.cfg: a run "
       "takes its bytes as they are, so callers see them, and a path with them names another "
       "file. Fix: sed -i 's/\\xEF\\xBB\\xBF//g' molven.cfg"},
      {"a byte-order mark before a quoted board name a run takes",
       board("\xEF\xBB\xBF" + cfg("2", two, "\"Quillpond BBS\"\r\ndoors.avt\r\ndoors.txt\r\n")), 0,
       "Note: The board's name \"\u2229\u2557\u2510\"Quillpond BBS\"\" holds a UTF-8 byte-order "
       "mark (EF BB BF, shown as \u2229\u2557\u2510), which an editor put first in molven.cfg: a "
       "run takes its bytes as they are, so callers see them, and a path with them names another "
       "file. Fix: sed -i 's/\\xEF\\xBB\\xBF//g' molven.cfg"},
      {"a byte-order mark before a door's name, from two files put together",
       board(cfg("2", {two[0],
                       "\xEF\xBB\xBF"
                       "Door Two,counters/two.cnt"})),
       0,
       "Note: Door 2's name \"\u2229\u2557\u2510Door Two\" holds a UTF-8 byte-order mark (EF BB "
       "BF, shown as \u2229\u2557\u2510), which an editor put on line 6 of molven.cfg: a run takes "
       "its bytes as they are, so callers see them, and a path with them names another file. Fix: "
       "sed -i 's/\\xEF\\xBB\\xBF//g' molven.cfg"},
      {"a last line of molven.cfg with LF alone",
       board("Main Board\r\ndoors.avt\r\ndoors.txt\r\n2\r\nDoor One,counters/one.cnt\r\n"
             "Door Two,counters/two.cnt\n"),
       0,
       "Note: Line 6 of molven.cfg ends in LF alone (1 line does), and a lone LF ends no field of "
       "molven.cfg: its last field goes on into the next line, and a line added after it runs "
       "into it. Fix: sed -i 's/\\r*$/\\r/' molven.cfg"},
  };
}

// Each cause the check can name, on a board that makes it: the check, run by the board's owner
// (or by root, where the cause is in taking the owner's identity), ends with the failure a run
// ends with, says why in the line it must and changes nothing; then molven itself, run on the same
// board, ends with that failure. Where the run would not trust molven.cfg, that one line says why,
// and no other line says it again.
class CheckCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(CheckCause, NamesTheCauseAndTheFixOfEachFailure) {
  const CauseCase& c = GetParam();
  if (!c.skipped.empty()) GTEST_SKIP() << c.skipped;
  if (!canMakeUsers()) GTEST_SKIP() << "the board's owner is a real user, made as root";
  const BoardUsers& users = boardUsers();
  const RealUser& owner = users.owner;
  Board board;
  writeAll(board, c.files);
  // Everything goes to the owner before `arrange` runs, so an arrangement only states what departs
  // from a board in order, and what it adds stays root's until it gives it away.
  giveTo(board.path(), owner);
  if (c.arrange) c.arrange(board, users);
  // A failed ASSERT in an arrangement leaves only that function. Without this line the test would
  // go on with a board that is half made and blame molven for it.
  if (HasFatalFailure()) return;
  const std::string line = filledIn(c.line, {{"{board}", board.path(c.where)},
                                             {"{top}", board.path()},
                                             {"{user}", owner.name},
                                             {"{nobody}", std::to_string(unknownUid())}});
  RunOptions run{.wrapper = c.wrapper, .args = c.options, .directory = c.where};
  // Left unset for byRoot, the user is the test's own, which is root here, since canMakeUsers let
  // the test get this far.
  if (!c.byRoot) run.user = owner;
  RunOptions checking = run;
  // --check goes in front of the row's options in a copy, so `run` stays free of it and makes the
  // same call otherwise.
  checking.args.insert(checking.args.begin(), "--check");
  // The arrangement may have changed the files, so what must survive is a snapshot of the board as
  // it is now and not c.files. A snapshot reads regular files alone, so a FIFO on the board cannot
  // make it wait.
  const RunResult check = checkUntouched(board, board.snapshot(), checking, c.cause);
  EXPECT_EQ(check.status, c.status) << check.out;
  // The line breaks on both sides make this a match of the whole line: nothing may come before it
  // or follow it there.
  EXPECT_NE(check.out.find("\n" + line + "\n"), std::string::npos) << "the check says\n"
                                                                   << check.out << "and not\n"
                                                                   << line;
  EXPECT_EQ(check.out.find("It does not trust"), std::string::npos) << "said twice";
  const RunResult ran = board.run(run);
  // The same board serves again, which works because the check was just shown to have changed
  // nothing. The run is measured against the check's own status, so the two cannot differ
  // unnoticed.
  EXPECT_EQ(ran.status, check.status) << "the run itself: " << ran.out << ran.err;
  // The lease had to last through the run. Closing the descriptor drops it, and -1 keeps the next
  // row from closing a number that belongs to something else by then.
  if (caseLease >= 0) ::close(caseLease);
  caseLease = -1;
  // Tried on every board and failing without harm where nothing is mounted. The Board can remove
  // the directories only once they are no mount points any more.
  for (const char* mounted : {"ro", "disk"}) ::umount2(board.path(mounted).c_str(), MNT_DETACH);
  for (const char* opened : {"", "counters"}) {
    if (board.exists(opened)) board.setMode(opened, 0755);
  }
}

// The table is built when the tests are registered, before a test body runs. A row therefore holds
// functions that receive the board and its users later, and building it neither makes a user nor
// touches a disk.
INSTANTIATE_TEST_SUITE_P(Check, CheckCause, ::testing::ValuesIn(causeCases()), caseName);

// A counter over 4 KiB needs a journal, and a run without one counts it and leaves it as it is; a
// counter of exactly 4 KiB needs none, and one with its first journal names taken in the owner's
// directory has the first moved aside. The check notes nothing but that move, and the run
// rewrites them all.
TEST(Check, NotesNoCounterThatARunRewrites) {
  if (!canMakeUsers()) GTEST_SKIP() << "the board's owner is a real user, made as root";
  const RealUser& owner = boardUsers().owner;
  std::string page;
  for (int n = 0; n < 1364; ++n) page += "1\r\n";
  // 1364 uses of 3 bytes are 4092 bytes and this line adds 4, so the size is 4096 exactly, the
  // largest that needs no journal. The count is 1364 + 10 = 1374.
  page += "10\r\n";  // 4096 bytes
  std::string uses;
  for (int n = 0; n < 2000; ++n) uses += "1\r\n";
  Board board;
  writeAll(board, {{"molven.cfg",
                    crlf({"Main Board", "doors.avt", "doors.txt", "3", "Door One,locked/page.cnt",
                          "Door Two,open/long.cnt", "Door Three,open/taken.cnt"})},
                   {"locked/page.cnt", page},
                   {"open/long.cnt", uses},
                   {"open/taken.cnt", uses}});
  giveTo(board.path(), owner);
  // The page-sized counter lies in a directory where no journal can be made, so the run can only
  // rewrite it by doing without one.
  board.setMode("locked", 0555);  // takes no new file from the owner
  std::vector<std::string> taken;
  // Only the first two of the journal's names are taken. The second must still be there after the
  // run, as freeing the first is enough.
  for (const char* name : {".taken.cnt.molven-journal", ".taken.cnt.molven-journal-1"}) {
    taken.push_back(std::string("open/") + name);
    board.write(taken.back(), "");  // root's: not molven's
  }
  const RunResult check = board.run({.user = owner, .args = {"--check"}});
  EXPECT_EQ(check.status, 0) << check.out;
  // The one note: the owner's run moves what squats the first journal name aside.
  const std::string::size_type note = check.out.find("Note:");
  EXPECT_NE(note, std::string::npos) << check.out;
  // The search starts behind the first note, so a second one anywhere in the output fails the
  // test: neither page.cnt nor long.cnt may be remarked on.
  EXPECT_EQ(check.out.find("Note:", note + 1), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("Note: A run moves aside what lies at " + board.path(taken[0])),
            std::string::npos)
      << check.out;
  const RunResult run = board.run({.user = owner});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(board.read("locked/page.cnt"), "1374\r\n");
  EXPECT_EQ(board.read("open/long.cnt"), "2000\r\n");
  EXPECT_EQ(board.read("open/taken.cnt"), "2000\r\n");
  EXPECT_FALSE(board.exists(taken[0])) << "moved aside";
  EXPECT_EQ(board.read(taken[1]), "") << "left as it was";
  board.setMode("locked", 0755);
}

// Every journal name of a long counter squatted by a door user in the owner's own directory: the
// run moves the first aside and rewrites the counter, and the check says that alone, never that
// the counter is left as it is.
TEST(Check, NamesOnlyTheMoveAsideOfASquattedJournalInTheOwnersDirectory) {
  if (!canMakeUsers()) GTEST_SKIP() << "the board's owner is a real user, made as root";
  const BoardUsers& users = boardUsers();
  std::string uses;
  for (int n = 0; n < 2000; ++n) uses += "1\r\n";
  Board board;
  writeAll(board, {{"molven.cfg", crlf({"Main Board", "doors.avt", "doors.txt", "1",
                                        "Door One,counters/one.cnt"})},
                   {"counters/one.cnt", uses}});
  giveTo(board.path(), users.owner);
  // Writable by the doors' group but the owner's own, so the owner may rename what door1 puts
  // there. The table of causes has the opposite case, the same eight files in a sticky directory
  // of root's, where the counter stays as it is.
  own(board, "counters", users.owner.uid, users.doorsGroup, 02775);
  for (int n = 0; n < 8; ++n) {
    const std::string name = kLongJournal + (n == 0 ? "" : "-" + std::to_string(n));
    board.write(name, "");
    own(board, name, users.door1.uid, users.door1.gid, 0644);
  }
  const RunResult check = board.run({.user = users.owner, .args = {"--check"}});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("Note: A run moves aside what lies at " + board.path(kLongJournal)),
            std::string::npos)
      << check.out;
  // The note for a counter left alone holds these words. Finding them here would mean that the
  // check had judged by the taken names without regard to the move that frees one.
  EXPECT_EQ(check.out.find("leaves it as it is"), std::string::npos) << check.out;
  const RunResult run = board.run({.user = users.owner});
  EXPECT_EQ(run.status, 0) << run.out;
  // The 2000 uses are now one number, which shows that the counter was rewritten although every
  // journal name had been taken.
  EXPECT_EQ(board.read("counters/one.cnt"), "2000\r\n");
}

}  // namespace
}  // namespace molven::e2e
