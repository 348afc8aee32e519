// Every failure the run can meet on Linux, made for real on the binary under test, one row each:
// the exact console output up to and including the report, the exit status (the failure's
// number), nothing on standard error, and the bytes of every file on the board afterwards.
//
// Every row starts from the three-door board (e2e/three_door_board.h). What a row leaves is
// stated against the board just before its run and against an uninterrupted run of the same
// board: the files a row names end as the uninterrupted run left them, every other file keeps its
// bytes (a bulletin the run did not finish keeps its old ones), and no other file appears (a
// replacement left behind would).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/board.h"
#include "e2e/fault_injection.h"
#include "e2e/three_door_board.h"

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;

/// Door 2's counter file over a page long, read as the usual one is: 5, 1500 lines of 0, 2.
const std::string kLongDoorTwo = [] {
  std::string bytes = "5\r\n";
  for (int line = 0; line < 1500; ++line) bytes += "0\r\n";
  return bytes + "2\r\n";
}();

/// What an uninterrupted run of the board gives.
struct Uninterrupted {
  std::string out;                           ///< its console output
  std::map<std::string, std::string> files;  ///< the board after it, without dates
  std::optional<CallLog> calls;              ///< the calls it made, when strace can trace here
};

/// The uninterrupted run, made once.
const Uninterrupted& uninterrupted() {
  static const Uninterrupted made = [] {
    Board board;
    Board logs;
    writeThreeDoorBoard(board);
    const std::string log = logs.path("calls.log");
    RunOptions options;
    if (straceCanTrace()) options.wrapper = recordingCalls(log);
    const RunResult result = board.run(options);
    if (result.status != 0) throw std::runtime_error("the uninterrupted run failed: " + result.out);
    Uninterrupted run{result.out, withoutDates(board.snapshot()), std::nullopt};
    if (straceCanTrace()) run.calls.emplace(log, board.path());
    return run;
  }();
  return made;
}

/// Unmounts, when dropped, the file system a row mounted on a directory of its board.
class Mount {
 public:
  explicit Mount(std::string directory) : directory_(std::move(directory)) {}
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount() { ::umount2(directory_.c_str(), MNT_DETACH); }

 private:
  std::string directory_;
};

/// A lease the test holds on a board file, as another program may: while it lasts, the kernel
/// refuses an open that would break it to an opener that does not wait. A read lease stands
/// against opens for writing, a write lease against every open.
class Lease {
 public:
  Lease(const std::string& path, int type) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    ::signal(SIGIO, SIG_IGN);  // the kernel tells the holder of a broken lease with SIGIO
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, type) == 0;
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { ::close(fd_); }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

/// One row's board and how its run is made.
struct Scene {
  Board board;
  RunOptions options;
  /// Done to the board for the run only, once its bytes are noted (they would stand in the way):
  /// modes given to files (0755 afterwards), leases taken on files.
  std::vector<std::pair<std::string, unsigned>> modes;
  std::vector<std::pair<std::string, int>> leases;
  std::unique_ptr<Mount> mount;
};

/// The board's configuration becomes the usual one with `from` made `to`.
void editConfiguration(Scene& scene, std::string_view from, std::string_view to) {
  std::string text = kThreeDoorConfiguration;
  text.replace(text.find(from), from.size(), to);
  scene.board.write("molven.cfg", text);
}

/// `name` on the board made another name of `file`: a link to it, or a hard link.
void alias(Scene& scene, const std::string& name, const std::string& file, bool hard) {
  fs::remove(scene.board.path(name));
  if (hard) {
    fs::create_hard_link(scene.board.path(file), scene.board.path(name));
  } else {
    fs::create_symlink(file, scene.board.path(name));
  }
}

/// The board's configuration names a file through a detour: its first `from` is made
/// "sub/../" `from`, with the directory sub made.
void detour(Scene& scene, const std::string& from, const std::string& to) {
  fs::create_directory(scene.board.path("sub"));
  editConfiguration(scene, from, "sub/../" + to);
}

/// The run is made without privileges and `file` ("" for the board's directory) gets `mode`,
/// which denies the run something.
void refuse(Scene& scene, const std::string& file, unsigned mode) {
  scene.options.asUser = true;
  scene.modes.emplace_back(file, mode);
}

/// The run may have file descriptors 0 to `limit` - 1 only.
void limitDescriptors(Scene& scene, int limit) {
  scene.options.wrapper = {
      "sh", "-c", "exec 3<&-; ulimit -n " + std::to_string(limit) + " && exec \"$0\" \"$@\""};
}

/// The test holds a lease of `type` (F_RDLCK, F_WRLCK) on `file` while the run lasts.
void leaseFile(Scene& scene, const std::string& file, int type) {
  scene.leases.emplace_back(file, type);
}

/// Mounts a tmpfs with `options` on `directory` of the board and moves door 2's counter file
/// into it; marks the row skipped where mounting is not allowed (it needs root).
void counterOnTmpfs(Scene& scene, const std::string& directory, const std::string& options) {
  const std::string mountPoint = scene.board.path(directory);
  fs::create_directories(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (it needs root)";
  }
  scene.mount = std::make_unique<Mount>(mountPoint);
  scene.board.write(directory + "/c2.cnt", scene.board.read("c2.cnt"));
  editConfiguration(scene, "c2.cnt", directory + "/c2.cnt");
}

/// The run's `call` numbered as the first (or last) of the uninterrupted run's calls of that name
/// whose line holds `needle` gets `fault`.
void injectAt(Scene& scene, const std::string& call, std::string_view needle, bool last,
              const std::string& fault) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const std::vector<int> numbers = uninterrupted().calls->numbers(call, needle);
  ASSERT_FALSE(numbers.empty()) << "the uninterrupted run made no " << call << " on " << needle;
  const int number = last ? numbers.back() : numbers.front();
  scene.options.wrapper = injecting(call + ":" + fault + ":when=" + std::to_string(number));
}

/// The run's `nth` call of `call` (from 0, as the uninterrupted run made them) gets `fault`.
void injectAtNth(Scene& scene, const std::string& call, std::size_t nth, const std::string& fault) {
  if (!straceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
  const std::vector<int> numbers = uninterrupted().calls->numbers(call);
  ASSERT_GT(numbers.size(), nth) << "the uninterrupted run made too few calls of " << call;
  scene.options.wrapper = injecting(call + ":" + fault + ":when=" + std::to_string(numbers[nth]));
}

/// Files that end as the uninterrupted run left them; a bulletin is published whole or not at all.
using Rewritten = std::set<std::string>;

/// The counter files of doors 1 to `door`, whole, and `more`.
Rewritten doorsUpTo(int door, Rewritten more = {}) {
  for (int n = 1; n <= door; ++n) more.insert("c" + std::to_string(n) + ".cnt");
  return more;
}

/// One failure: how it is made and what it must give.
struct Row {
  const char* name;                     ///< the test's name
  std::function<void(Scene&)> arrange;  ///< makes the failure on the usual board
  const char* text;                     ///< the report's failure text
  int status;                           ///< the exit status: the failure's number
  std::size_t linesBefore;  ///< console lines of the uninterrupted run shown before the report
  Rewritten rewritten;      ///< files the run replaced before it failed
  std::size_t reports = 1;  ///< a failure while the failure exit closes the files reports again
  std::map<std::string, std::string> becomes = {};  ///< files left with neither old nor new bytes
  /// Hard links to a file the run rewrote in place, which end with its bytes: link -> file.
  std::map<std::string, std::string> linkedTo = {};
};

/// Shows a row by its name in the test's messages.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

/// Every row, by step of the run.
std::vector<Row> rows() {
  const auto edit = [](std::string from, std::string to) {
    return [=](Scene& s) { editConfiguration(s, from, to); };
  };
  const auto counter = [](std::string bytes) {
    return [=](Scene& s) { s.board.write("c2.cnt", bytes); };
  };
  const auto ioError = [](std::string call, std::string needle) {
    return [=](Scene& s) { injectAt(s, call, needle, false, "error=EIO"); };
  };
  const auto link = [](std::string name, std::string file, bool hard) {
    return [=](Scene& s) { alias(s, name, file, hard); };
  };
  const auto fileSizeLimit = [](std::uint64_t bytes) {
    return [=](Scene& s) { s.options.fileSizeLimit = bytes; };
  };
  const std::string doorTwo = "/c2.cnt";
  const Rewritten plainToo = doorsUpTo(3, {"doors.txt"});
  // clang-format off
  return {
      // Reading the configuration: nothing is touched.
      {"Configuration_Missing", [](Scene& s) { fs::remove(s.board.path("molven.cfg")); },
       "File not found", 53, 0, {}},
      {"Configuration_Unreadable", [](Scene& s) { refuse(s, "molven.cfg", 0); },
       "Path/File access error", 75, 0, {}},
      {"Configuration_UnderAnotherProgramsLease",
       [](Scene& s) { leaseFile(s, "molven.cfg", F_WRLCK); },
       "Permission denied", 70, 0, {}},
      {"Configuration_ReadError", ioError("read", "/molven.cfg>"),
       "Device I/O error", 57, 0, {}},
      {"Configuration_ThreeFields",
       [](Scene& s) { s.board.write("molven.cfg", firstLines(kThreeDoorConfiguration, 3)); },
       "Input past end of file", 62, 0, {}},
      {"Configuration_EndsInAnEmptyLine",
       [](Scene& s) { s.board.write("molven.cfg", kThreeDoorConfiguration + "\r\n"); },
       "Input past end of file", 62, 0, {}},
      {"Configuration_FieldOver32766Bytes", edit("Main Board", std::string(32767, 'x')),
       "Illegal function call", 5, 0, {}},
      {"Configuration_NameWithNoPath", edit("Door Three,c3.cnt", "Door Three"),
       "Input past end of file", 62, 0, {}},
      {"Configuration_LastLineOfSpaces",
       [](Scene& s) { s.board.write("molven.cfg", kThreeDoorConfiguration + "   "); },
       "Input past end of file", 62, 0, {}},
      // A lone LF does not end a text field: the fields run together up to the end of the file.
      {"Configuration_UnixLineEnds",
       [](Scene& s) {
         s.board.write("molven.cfg", "Main Board\ndoors.avt\ndoors.txt\n3\nDoor One,c1.cnt\n");
       },
       "Input past end of file", 62, 0, {}},
      // Sizing the door table.
      {"DoorCount_Overflow", edit("3\r\n", "32768\r\n"), "Overflow", 6, 0, {}},
      {"DoorCount_TooLargeForADouble", edit("3\r\n", "1E400\r\n"), "Overflow", 6, 0, {}},
      {"DoorCount_TypeMismatch", edit("3\r\n", "40000%\r\n"), "Type mismatch", 13, 0, {}},
      {"DoorCount_Negative", edit("3\r\n", "-1\r\n"), "Subscript out of range", 9, 0, {}},
      {"DoorCount_Above16383", edit("3\r\n", "16384\r\n"), "Subscript out of range", 9, 0, {}},
      {"DoorCount_FractionTypeMismatch", edit("3\r\n", "1.5%\r\n"), "Type mismatch", 13, 0, {}},
      {"DoorCount_BelowTheDoorsListed", edit("3\r\n", "2\r\n"),
       "Subscript out of range", 9, 0, {}},
      // Two of the run's files that are one file, found before any file is touched.
      {"SharedFiles_ACounterForTwoDoorsThroughALink", link("c3.cnt", "c1.cnt", false),
       "File already open", 55, 0, {}},
      {"SharedFiles_ACounterForTwoDoorsThroughAHardLink", link("c3.cnt", "c1.cnt", true),
       "File already open", 55, 0, {}},
      {"SharedFiles_ACounterForTwoDoorsThroughADetour",
       [](Scene& s) { detour(s, "c3.cnt", "c1.cnt"); },
       "File already open", 55, 0, {}},
      {"SharedFiles_ABulletinThatIsACounter", link("doors.txt", "c2.cnt", false),
       "File already open", 55, 0, {}},
      {"SharedFiles_ACounterThatIsTheConfiguration", edit("c3.cnt", "./molven.cfg"),
       "File already open", 55, 0, {}},
      {"SharedFiles_ACounterThatIsTheConfigurationThroughALink",
       link("c3.cnt", "molven.cfg", false),
       "File already open", 55, 0, {}},
      {"SharedFiles_ABulletinThatIsTheConfigurationThroughAHardLink",
       link("doors.avt", "molven.cfg", true),
       "File already open", 55, 0, {}},
      // Consolidating the counter files: door 2 fails, door 1 is already rewritten.
      {"Counter_EmptyPath", edit("c2.cnt", "\"\""),
       "Bad file name or number", 52, 1, doorsUpTo(1)},
      {"Counter_BadName", edit("c2.cnt", "c+2.cnt"),
       "Bad file name", 64, 1, doorsUpTo(1)},
      {"Counter_NoSuchDrive", edit("c2.cnt", "Q:c2.cnt"),
       "Device unavailable", 68, 1, doorsUpTo(1)},
      {"Counter_Missing", [](Scene& s) { fs::remove(s.board.path("c2.cnt")); },
       "File not found", 53, 1, doorsUpTo(1)},
      {"Counter_MissingDirectory", edit("c2.cnt", "none/c2.cnt"),
       "Path not found", 76, 1, doorsUpTo(1)},
      {"Counter_Unreadable", [](Scene& s) { refuse(s, "c2.cnt", 0); },
       "Path/File access error", 75, 1, doorsUpTo(1)},
      {"Counter_ReadOnly", [](Scene& s) { refuse(s, "c2.cnt", 0444); },
       "Path/File access error", 75, 2, doorsUpTo(1)},
      {"Counter_UnderAnotherProgramsLease", [](Scene& s) { leaseFile(s, "c2.cnt", F_RDLCK); },
       "Permission denied", 70, 1, doorsUpTo(1)},
      {"Counter_OnAReadOnlyMount",
       [](Scene& s) {
         counterOnTmpfs(s, "ro", "size=64k");
         if (::testing::Test::IsSkipped()) return;
         const std::string mountPoint = s.board.path("ro");
         ASSERT_EQ(::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                   0);
       },
       "Permission denied", 70, 2, doorsUpTo(1)},
      // The board's directory kept open and molven.cfg's one open take every descriptor left:
      // the run lock, taken while molven.cfg is open, finds none, and the run does not go on
      // without it. (A counter file's open then needs no more than the lock and molven.cfg did.)
      {"RunLock_NoFileHandleLeft", [](Scene& s) { limitDescriptors(s, 5); },
       "File not found", 53, 0, {}},
      // A counter file over a page is rewritten after a journal beside it.
      {"Counter_DirectoryFull",
       [](Scene& s) {
         s.board.write("c2.cnt", kLongDoorTwo);
         counterOnTmpfs(s, "full", "size=64k,nr_inodes=2");
       },
       "Too many files", 67, 2, doorsUpTo(1)},
      {"Counter_LastLineOfSpaces", counter("1\r\n   "),
       "Input past end of file", 62, 1, doorsUpTo(1)},
      {"Counter_NumberTooLarge", counter("1E39\r\n"),
       "Overflow", 6, 1, doorsUpTo(1)},
      {"Counter_TypeMismatch", counter("40000%\r\n"),
       "Type mismatch", 13, 1, doorsUpTo(1)},
      {"Counter_SumBeyondTheCountRange", counter("3E38\r\n3E38\r\n"),
       "Overflow", 6, 1, doorsUpTo(1)},
      {"Counter_FieldOver32766Bytes", counter(std::string(32767, '1')),
       "Illegal function call", 5, 1, doorsUpTo(1)},
      {"Counter_DiskFull",
       [](Scene& s) {
         s.board.write("c2.cnt", kLongDoorTwo);
         counterOnTmpfs(s, "full", "size=8192");
       },
       "Disk full", 61, 2, doorsUpTo(1)},
      {"Counter_FileSizeLimit", fileSizeLimit(2),
       "Disk full", 61, 1, {}},
      {"Counter_DiskFullInADirectoryThatTakesNoFile",
       [](Scene& s) {
         // Counter files are rewritten in place: a write the limit would cut is refused before
         // a byte of it is written, so the file keeps its count.
         refuse(s, "", 0555);
         s.options.fileSizeLimit = 0;
       },
       "Disk full", 61, 1, {}},
      {"Counter_OpenError", ioError("openat", "\"c2.cnt\", O_RDWR"),
       "Device I/O error", 57, 1, doorsUpTo(1)},
      {"Counter_ReadError", ioError("read", doorTwo + ">"),
       "Device I/O error", 57, 1, doorsUpTo(1)},
      {"Counter_WriteError", ioError("pwrite64", doorTwo + ">"),
       "Device I/O error", 57, 2, doorsUpTo(1)},
      // Cut short of its cut, the file holds the new count and zeros over the rest of the old
      // bytes, which read as nothing: the next run reads the same count.
      {"Counter_TruncateError", ioError("ftruncate", doorTwo + ">"),
       "Device I/O error", 57, 2, doorsUpTo(1), 1, {{"c2.cnt", std::string("7\r\n\0\0\0", 6)}}},
      {"Counter_FsyncError", ioError("fsync", doorTwo + ">"),
       "Device I/O error", 57, 2, doorsUpTo(2)},
      {"Counter_CloseError", ioError("close", doorTwo + ">"),
       "Device I/O error", 57, 2, doorsUpTo(2)},
      // A door count above the doors listed: the door after them has no counter file.
      {"Counter_BeyondTheDoorsListed", edit("3\r\n", "4\r\n"),
       "Bad file name or number", 52, 3, doorsUpTo(3)},
      // Writing the plain bulletin: every counter file is rewritten.
      {"Plain_EmptyPath", edit("doors.txt", "\"\""),
       "Bad file name or number", 52, 3, doorsUpTo(3)},
      {"Plain_BadName", edit("doors.txt", "a+b.txt"),
       "Bad file name", 64, 3, doorsUpTo(3)},
      {"Plain_NoSuchDevice", edit("doors.txt", "LPT1:"),
       "Device unavailable", 68, 3, doorsUpTo(3)},
      {"Plain_MissingDirectory", edit("doors.txt", "none/doors.txt"),
       "Path not found", 76, 3, doorsUpTo(3)},
      {"Plain_ReadOnly", [](Scene& s) { refuse(s, "doors.txt", 0444); },
       "Path/File access error", 75, 3, doorsUpTo(3)},
      {"Plain_NameOver27Bytes", edit("Door Two,", std::string(28, 'n') + ","),
       "Illegal function call", 5, 4, doorsUpTo(3)},
      {"Plain_DiskFull", fileSizeLimit(100),
       "Disk full", 61, 3, doorsUpTo(3)},
      // Writing the AVATAR bulletin: the failure exit completes the plain bulletin.
      {"Avatar_SameFileAsPlain", edit("doors.avt", "doors.txt"),
       "File already open", 55, 6, plainToo},
      {"Avatar_SameFileAsPlainThroughALink", link("doors.avt", "doors.txt", false),
       "File already open", 55, 6, plainToo},
      {"Avatar_SameFileAsPlainThroughAHardLink", link("doors.avt", "doors.txt", true),
       "File already open", 55, 6, plainToo, 1, {}, {{"doors.avt", "doors.txt"}}},
      {"Avatar_SameFileAsPlainThroughADetour",
       [](Scene& s) { detour(s, "doors.avt", "doors.txt"); },
       "File already open", 55, 6, plainToo},
      {"Avatar_BadName", edit("doors.avt", "a+b.avt"),
       "Bad file name", 64, 6, plainToo},
      {"Avatar_MissingDirectory", edit("doors.avt", "none/doors.avt"),
       "Path not found", 76, 6, plainToo},
      {"Avatar_UnderAnotherProgramsLease", [](Scene& s) { leaseFile(s, "doors.avt", F_RDLCK); },
       "Permission denied", 70, 6, plainToo},
      // The directories the run's files lie in stay open (the board's, where the run lock lies
      // too, and the one holding it, where the board's owner is looked for); the plain
      // bulletin's replacement and its directory hold two descriptors, and the AVATAR bulletin's
      // would take two more.
      {"Avatar_NoFileHandleLeft", [](Scene& s) { limitDescriptors(s, 9); },
       "Too many files", 67, 6, plainToo},
      {"Avatar_DiskFullAtItsClose",
       [](Scene& s) {
         // A limit the plain bulletin just fits: the AVATAR bulletin's first buffer fits too, the
         // rest at its close does not.
         const auto& files = uninterrupted().files;
         const std::size_t plain = files.at("doors.txt").size();
         ASSERT_GE(plain, 512u);
         ASSERT_GT(files.at("doors.avt").size(), plain);
         s.options.fileSizeLimit = plain;
       },
       "Disk full", 61, 6, plainToo},
      {"Avatar_DiskFullAtAFullBuffer",
       [](Scene& s) {
         // Two buffers of the plain bulletin and a byte: the AVATAR bulletin's first buffer does
         // not fit, and neither does the plain bulletin's rest when the failure exit closes it,
         // which is reported too; the plain bulletin keeps its old bytes.
         const auto& files = uninterrupted().files;
         ASSERT_GT(files.at("doors.txt").size(), 511u);
         ASSERT_GT(files.at("doors.avt").size(), 512u);
         s.options.fileSizeLimit = 511;
       },
       "Disk full", 61, 6, doorsUpTo(3), 2},
      // Where the directory takes no new file each bulletin is written in place at its close, and
      // the room for it is found before a byte of it changes: both bulletins stay whole, the
      // plain one's close in the failure exit reported too.
      {"Avatar_DiskFullInADirectoryThatTakesNoFile",
       [](Scene& s) {
         refuse(s, "", 0555);
         s.options.fileSizeLimit = 100;
       },
       "Disk full", 61, 6, doorsUpTo(3), 2},
      // Counter files are rewritten in place; the first sync of a directory follows the AVATAR
      // bulletin's rename (after the three counter files' syncs and its own).
      {"Avatar_DirectorySyncError", [](Scene& s) { injectAtNth(s, "fsync", 4, "error=EIO"); },
       "Device I/O error", 57, 6, doorsUpTo(3, {"doors.txt", "doors.avt"})},
      // The end of the run: the plain bulletin's last bytes find no room.
      {"EndOfRun_DiskFull",
       [](Scene& s) { injectAt(s, "write", "/.doors.txt.molven-", true, "error=ENOSPC"); },
       "Disk full", 61, 6, doorsUpTo(3, {"doors.avt"})},
  };
  // clang-format on
}

/// The failure matrix: one test for each row.
class FailureMatrix : public ::testing::TestWithParam<Row> {};

TEST_P(FailureMatrix, ReportsExitsAndLeavesEveryFile) {
  const Row& row = GetParam();
  Scene scene;
  writeThreeDoorBoard(scene.board);
  row.arrange(scene);
  if (IsSkipped() || HasFatalFailure()) return;
  const auto before = scene.board.snapshot();
  if (scene.options.asUser) scene.board.handOver();
  for (const auto& [file, mode] : scene.modes) scene.board.setMode(file, mode);
  std::vector<std::unique_ptr<Lease>> leases;
  for (const auto& [file, type] : scene.leases) {
    leases.push_back(std::make_unique<Lease>(scene.board.path(file), type));
    if (!leases.back()->held()) GTEST_SKIP() << "no lease can be taken on " << file << " here";
  }

  const RunResult result = scene.board.run(scene.options);
  if (IsSkipped()) return;
  leases.clear();
  for (const auto& [file, mode] : scene.modes) scene.board.setMode(file, 0755);

  const Uninterrupted& normal = uninterrupted();
  std::string out = firstLines(normal.out, row.linesBefore);
  for (std::size_t n = 0; n < row.reports; ++n) {
    out += "\r\n" + std::string(row.text) + " in module QX7      at address ####:####\r\n";
  }
  EXPECT_EQ(withoutAddress(result.out), out);
  if (row.reports > 1) {
    const std::size_t first = result.out.find("at address ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(result.out.substr(result.out.rfind("at address "), 20), result.out.substr(first, 20))
        << "a failure of the failure exit is reported with the first failure's place";
  }
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, row.status);
  auto expected = before;
  for (const std::string& file : row.rewritten) expected[file] = normal.files.at(file);
  for (const auto& [file, bytes] : row.becomes) expected[file] = bytes;
  for (const auto& [link, file] : row.linkedTo) expected[link] = normal.files.at(file);
  EXPECT_EQ(withoutDates(scene.board.snapshot()), withoutDates(expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureMatrix, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace molven::e2e
