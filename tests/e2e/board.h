#pragma once
// End-to-end harness: a scratch board directory of real files, and runs of the molven binary under
// test (named by MOLVEN_BINARY) in it, with pipes or a pseudo-terminal for its console.
//
// Contracts shared by every run: the binary gets no arguments and its current directory is the
// board unless the options say otherwise, and the environment is the test's own plus any extras. A
// run that outlives its timeout is killed with its whole process group and fails the test. Errors
// of the harness itself (a pipe, a fork or an exec that cannot be made, a file that cannot be
// written or read) throw, which ends the test with the reason.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/real_users.h"

namespace molven::e2e {

/// What one run of the binary left behind.
struct RunResult {
  std::string out;  ///< every byte written to standard output (to the terminal, in a terminal run)
  std::string err;  ///< every byte written to standard error (empty in a terminal run)
  int status = -1;  ///< the exit status, or 128 + the signal that ended the run
};

/// How a run is made. Members not set leave the run as the test process itself would be.
struct RunOptions {
  /// Run without privileges: as user "nobody" (groups dropped) when the test runs as root, as the
  /// current user otherwise. When root finds no "nobody", the test is marked skipped and the run
  /// is not made (status -1): the caller returns when `::testing::Test::IsSkipped()`.
  bool asUser = false;
  /// Run as this real user, with its own primary and supplementary groups (see `boardUsers()`);
  /// the test must run as root. Takes the place of `asUser`.
  std::optional<RealUser> user{};
  /// The largest file the run may write, in bytes (RLIMIT_FSIZE); SIGXFSZ is ignored, so a write
  /// past it fails with EFBIG instead of ending the run.
  std::optional<std::uint64_t> fileSizeLimit{};
  /// Environment variables added to the test's own, or replacing those of the same name.
  std::map<std::string, std::string> env{};
  /// A command put before the binary, e.g. {"strace", "-f", "-o", "/dev/null", "--inject=..."};
  /// its first word is looked up in PATH.
  std::vector<std::string> wrapper{};
  /// A program of the build machine run in place of the binary under test, and without the
  /// emulator a cross build's binary runs in (e.g. the build machine's own molven, to compare
  /// with); the binary under test when empty.
  std::string nativeBinary{};
  /// The arguments after the binary's name.
  std::vector<std::string> args{};
  /// The run's current directory, relative to the board (the board itself when empty).
  std::string directory{};
  /// How long the run may take before it is killed and the test fails.
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
};

/// A run started by `Board::start`, in a process group of its own; when it is dropped before it
/// was waited for, its whole group is killed and waited for.
class BackgroundRun {
 public:
  BackgroundRun(BackgroundRun&& other) noexcept;
  BackgroundRun& operator=(BackgroundRun&&) = delete;
  ~BackgroundRun();

  /// Waits for the run to end, for as long as its options' timeout from now; past it, the run's
  /// group is killed and the test fails. Its exit status, or 128 + the signal that ended it; -1
  /// for a run that was never made, or that was waited for before.
  int wait();

 private:
  friend class Board;
  BackgroundRun(pid_t pid, std::chrono::milliseconds timeout) : pid_(pid), timeout_(timeout) {}
  pid_t pid_;
  std::chrono::milliseconds timeout_;
};

/// A fresh temporary directory (mode 0755, so an unprivileged run can enter it) holding the files
/// of one test; it is removed with everything in it when the Board is destroyed. Paths given to
/// a Board are relative to its directory.
class Board {
 public:
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  /// The absolute path of `relpath` on the board; the board's directory itself when empty.
  std::string path(std::string_view relpath = {}) const;
  /// Writes `bytes` as the whole file `relpath`, exactly as given, creating its directories.
  void write(std::string_view relpath, std::string_view bytes) const;
  /// The bytes of file `relpath`; throws when it cannot be read.
  std::string read(std::string_view relpath) const;
  /// Whether anything (a file, a directory, a link) is at `relpath`.
  bool exists(std::string_view relpath) const;
  /// Sets the permission bits of `relpath` (e.g. 0444 for a read-only file).
  void setMode(std::string_view relpath, unsigned mode) const;
  /// Gives the board and everything on it to the user an unprivileged run is made as ("nobody"
  /// when the test runs as root), so that such a run can rewrite its files; nothing changes when
  /// the test does not run as root.
  void handOver() const;
  /// Every regular file on the board, as relative "/"-joined paths, sorted.
  std::vector<std::string> files() const;
  /// Every regular file on the board with its bytes, so a test can tell which files a run changed.
  std::map<std::string, std::string> snapshot() const;

  /// Runs the binary with standard input from /dev/null and standard output and error each
  /// captured through its own pipe.
  RunResult run(const RunOptions& options = {}) const;

  /// Starts the binary as `run` does, with standard input from /dev/null and standard output and
  /// error those of the test, and returns while it runs. With `nativeBinary` "/bin/sh" and
  /// `args` {"-c", SCRIPT}, it starts a door or another user at work beside the runs.
  BackgroundRun start(const RunOptions& options = {}) const;

  /// Runs the binary with standard input, output and error all on one pseudo-terminal of 80 by 25
  /// that does no output translation, so `out` holds exactly the bytes written to the terminal
  /// (and the terminal's echo of what was typed while echo was on). `typeAhead` is typed at once.
  /// `keys` are typed at once when `prompt` is empty; otherwise once the output holds `prompt`
  /// and the terminal has had echo off for a moment, which is how the program shows that it waits
  /// for a key (it turns echo off, discards what was typed before and reads). A run that ends
  /// before `keys` could be typed after a non-empty `prompt` fails the test.
  RunResult runInTerminal(std::string_view keys, std::string_view prompt = {},
                          const RunOptions& options = {}, std::string_view typeAhead = {}) const;

  /// `run` with the local date of the run: `dateUsed` gets `localDateText()` as it was both just
  /// before and just after the run. When midnight passes during the run, the run is made again,
  /// on the board as the first run left it (nothing is restored): use it for runs that give the
  /// same result when repeated on their own output, as a consolidation does.
  RunResult runDated(std::string& dateUsed, const RunOptions& options = {}) const;

 private:
  std::string root_;
};

/// The binary under test: the absolute path in MOLVEN_BINARY. Throws, naming the variable, when it
/// is unset or empty.
std::string binary();

/// The lines joined, each ended by CR LF.
std::string crlf(std::initializer_list<std::string_view> lines);

/// The first `count` CR LF lines of `text`, each with its CR LF; throws when it has fewer.
std::string firstLines(const std::string& text, std::size_t count);

/// Whether `out` is exactly one failure report for `text`: CR LF, `text`,
/// " in module QX7      at address ", four uppercase hexadecimal digits, ":", four more, CR LF.
bool isFailureReport(std::string_view out, std::string_view text);

/// `out` with each place "XXXX:XXXX" (uppercase hexadecimal) that follows "at address " replaced
/// by "####:####", so whole outputs with failure reports can be compared.
std::string withoutAddress(std::string out);

/// Today's local date as "MM-DD-YYYY".
std::string localDateText();

/// Writes the file `path` (absolute) until the file system it is on has no block left.
void fillFileSystem(const std::string& path);

/// Takes the run lock on `fd` (open for reading and writing) as a run takes it on its lock file:
/// the write lock of the whole file, held by the open file until it is closed. Waits for it.
bool lockAsARun(int fd);

}  // namespace molven::e2e
