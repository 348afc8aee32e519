/*
 * Runs a command as a child process on a temporary directory tree and collects its output and exit
 * status. A `Launch` prepares arguments, environment and user before the fork; the child then
 * calls `become`, while the parent waits in `awaitStart` on a close-on-exec pipe that carries
 * either a failed step or, once exec succeeds, end of file. `run` reads two pipes, `runInTerminal`
 * drives a pseudo-terminal, and `start` leaves the child to a `BackgroundRun`. Waiting for the end
 * goes through `awaitExit`, which kills the child's whole process group at the deadline. The
 * remaining functions build and compare the text of reports.
 */
#include "e2e/board.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "support/emulator.h"

extern char** environ;

namespace molven::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// How long the terminal must have had echo off before keys are typed: the program discards
/// what was typed just after it turns echo off.
constexpr milliseconds kKeySettle(50);

// Reads errno here, so it must come straight after the failed call, before another call can
// overwrite it.
[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

/// An open file descriptor, closed when dropped.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // The source keeps -1, so its destructor closes nothing and the descriptor is closed once.
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Storing -1 makes a second reset do nothing, and lets `run` use `isOpen` to see which streams
  // are still being read.
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

/// Both ends of a pipe; neither survives an exec.
struct Pipe {
  Descriptor read;
  Descriptor write;
};

Pipe makePipe() {
  int ends[2];
  // Copies that `dup2` makes do not inherit O_CLOEXEC: a child's streams 1 and 2 survive the exec
  // while the pipe ends they came from close.
  if (::pipe2(ends, O_CLOEXEC) != 0) throwErrno("pipe");
  return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

/// The end of a run's time.
class Deadline {
 public:
  // The time counts from construction. `run` and `runInTerminal` build theirs after `awaitStart`,
  // so a slow start does not use up the run's time.
  explicit Deadline(milliseconds length) : end_(Clock::now() + length) {}
  bool passed() const { return Clock::now() >= end_; }
  /// A poll timeout up to the deadline, and no longer than `most`.
  int pollTimeout(milliseconds most) const {
    // The lower clamp matters because a negative timeout makes poll wait without limit. With 250
    // ms left and `most` at 10 the result is 10; past the deadline it is 0.
    const auto left = std::chrono::duration_cast<milliseconds>(end_ - Clock::now());
    return static_cast<int>(std::clamp(left, milliseconds(0), most).count());
  }

 private:
  Clock::time_point end_;
};

/// The steps a child takes before it becomes the command, named when one fails.
enum class Step : int { Redirect, Terminal, Directory, Limit, User, Exec };
// Indexed by the number of a `Step`, so both lists must keep the same order: `Step::Limit` is 3
// and gives "limit its file size".
constexpr const char* kStepNames[] = {
    "redirect its standard streams", "set up its terminal", "enter the board",
    "limit its file size",           "take the user",       "execute",
};

/// What a child that cannot start sends back on its report pipe.
struct StartFailure {
  // Travels through the pipe as raw bytes between two copies of one process, so it must stay
  // trivially copyable: no strings, no pointers.
  Step step;
  int error;
};

/// In the child: reports the failed step on the report pipe and ends the child.
[[noreturn]] void failStart(int reportFd, Step step) {
  // errno is saved before write can change it. `_exit` skips exit handlers and stdio flushing,
  // which would otherwise put out the parent's buffered output a second time.
  const StartFailure failure{step, errno};
  [[maybe_unused]] const ssize_t sent = ::write(reportFd, &failure, sizeof failure);
  ::_exit(127);
}

/// A user to run as.
struct Identity {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;  ///< the supplementary groups; none for "nobody"
};

/// Everything the child of a run needs, made before the fork, so that between fork and exec the
/// child makes only async-signal-safe calls.
class Launch {
 public:
  // The command is the wrapper's words, then the emulator's words and the binary (or the native
  // binary alone), then the arguments, so a wrapper receives the rest as its own arguments.
  Launch(const std::string& directory, const RunOptions& options)
      : directory_(options.directory.empty() ? directory : directory + "/" + options.directory),
        fileSizeLimit_(options.fileSizeLimit) {
    words_ = options.wrapper;
    if (options.nativeBinary.empty()) {
      const std::vector<std::string> emulator = molven::testing::emulator();
      words_.insert(words_.end(), emulator.begin(), emulator.end());
      words_.push_back(binary());
    } else {
      words_.push_back(options.nativeBinary);
    }
    words_.insert(words_.end(), options.args.begin(), options.args.end());
    // An inherited variable is dropped when the options name it too, so the command sees one value
    // for it. The part before "=" is compared: "TMPDIR=/x" is looked up as "TMPDIR".
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      if (!options.env.contains(std::string(text.substr(0, text.find('='))))) {
        environment_.emplace_back(text);
      }
    }
    for (const auto& [name, value] : options.env) environment_.push_back(name + "=" + value);
    // Must follow the last change to `words_` and `environment_`, since growing either vector can
    // move the strings these pointers refer to.
    argv_ = pointersTo(words_);
    envp_ = pointersTo(environment_);
    // An explicit user wins over `asUser`, which has an effect only when the tests run as root.
    // The lookup happens here because `getpwnam` is not async-signal-safe.
    if (options.user) {
      user_ = Identity{options.user->uid, options.user->gid, options.user->groups};
    } else if (options.asUser && ::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      possible_ = nobody != nullptr;
      if (nobody) user_ = Identity{nobody->pw_uid, nobody->pw_gid, {}};
    }
  }

  // A copy's `argv_` and `envp_` would still point into the strings of the original.
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  /// False when the run is to be made as "nobody", who does not exist here.
  bool possible() const { return possible_; }

  /// In the child: takes the run's directory, file-size limit and user, then becomes the command.
  [[noreturn]] void become(int reportFd) const {
    // Done before the user changes, so entering the directory is judged by the rights of the
    // test's own user.
    if (::chdir(directory_.c_str()) != 0) failStart(reportFd, Step::Directory);
    if (fileSizeLimit_) {
      // Soft and hard limit are equal, so an unprivileged run cannot raise it. With SIGXFSZ
      // ignored, which lasts across exec, a write beyond the limit fails with EFBIG instead of
      // killing the run.
      const rlimit limit{static_cast<rlim_t>(*fileSizeLimit_),
                         static_cast<rlim_t>(*fileSizeLimit_)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) failStart(reportFd, Step::Limit);
      ::signal(SIGXFSZ, SIG_IGN);
    }
    // The order is fixed: setting groups needs the privilege that `setuid` gives up, so `setuid`
    // comes last.
    if (user_ && (::setgroups(user_->groups.size(), user_->groups.data()) != 0 ||
                  ::setgid(user_->gid) != 0 || ::setuid(user_->uid) != 0)) {
      failStart(reportFd, Step::User);
    }
    ::execvpe(argv_[0], argv_.data(), envp_.data());
    // Reached only when exec failed, because a successful exec does not return.
    failStart(reportFd, Step::Exec);
  }

  /// In the parent: closes its own write end of `report` and waits until child `pid` has become
  /// the command; throws when it could not.
  void awaitStart(pid_t pid, Pipe& report) const {
    // While the parent held a write end of its own, the pipe could not reach end of file, and a
    // successful start would look like one that hangs.
    report.write.reset();
    // A child that never gets to its command (a fork of a threaded process in an emulator can
    // deadlock there) fails the test instead of holding it up for good.
    pollfd started{report.read.get(), POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&started, 1, kStartBound);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      throw std::runtime_error("the run did not start within a minute (" + words_[0] + ")");
    }
    StartFailure failure{};
    ssize_t got = 0;
    do {
      got = ::read(report.read.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    // No bytes means the write end closed without a report, as exec does to it. Otherwise the
    // child is on its way out and is reaped before the throw.
    if (got <= 0) return;
    ::waitpid(pid, nullptr, 0);
    const std::string step = kStepNames[static_cast<int>(failure.step)];
    throw std::system_error(failure.error, std::generic_category(),
                            "the run could not " + step + " (" + words_[0] + ")");
  }

 private:
  /// How long a child may take to become its command, in milliseconds.
  static constexpr int kStartBound = 60000;

  // The pointers hold only while `texts` and its strings stay unchanged. The closing null is how
  // exec finds the end of the list.
  static std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  std::string directory_;
  std::optional<std::uint64_t> fileSizeLimit_;
  std::vector<std::string> words_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  std::optional<Identity> user_;
  bool possible_ = true;
};

// GTEST_SKIP expands to a plain return, so it needs a void function of its own. It leaves only
// this function; the caller must return a placeholder result itself.
void skipRunWithoutNobody() {
  GTEST_SKIP() << "the run is to be made as user \"nobody\", who does not exist here";
}

/// Reads what `fd` holds now into `sink`; false at its end: the end of a pipe, or EIO from a
/// terminal whose other side is closed.
bool readSome(int fd, std::string& sink) {
  char buffer[65536];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    sink.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  if (got == 0 || errno == EIO) return false;
  // Nothing was read, but the stream is still open, so the caller polls again.
  if (errno == EINTR || errno == EAGAIN) return true;
  throwErrno("read the run's output");
}

/// Types `keys` into the terminal `fd`; what cannot be typed because the run has ended is lost.
void type(int fd, std::string_view keys) {
  // A write may take only some of the keys: if 3 of 5 go in, the loop continues with the last 2.
  while (!keys.empty()) {
    const ssize_t put = ::write(fd, keys.data(), keys.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EIO) return;
    if (put < 0) throwErrno("type into the run's terminal");
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Asked on the master side, which shows the settings the run made on its own side. If they cannot
// be read, echo counts as still on.
bool echoIsOff(int terminal) {
  termios settings{};
  return ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) == 0;
}

/// Waits for run `pid` to end and gives its status. Past the deadline it kills the run's process
/// group and fails the test.
int awaitExit(pid_t pid, const Deadline& deadline, milliseconds timeout) {
  int status = 0;
  for (;;) {
    // Does not block, so the deadline is checked about once a millisecond between looks.
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) throwErrno("wait for the run");
    if (deadline.passed()) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run took longer than " << timeout.count() << " ms and was killed";
      break;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  // A death by signal becomes 128 plus its number, as in a shell: SIGABRT (6) gives 134, and the
  // SIGKILL above gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

/// Whether `text` starts with a place: four uppercase hexadecimal digits, ":", four more.
bool startsWithPlace(std::string_view text) {
  // The size test comes first so that the indexing stays in range. "1A2B:00FF" passes, "1a2b:00ff"
  // does not, and whatever follows the ninth character is ignored.
  if (text.size() < 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < 9; ++i) {
    if (i != 4 && !isUpperHexDigit(text[i])) return false;
  }
  return true;
}

constexpr std::string_view kAtAddress = "at address ";

}  // namespace

Board::Board() {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern =
      std::string(temporary && *temporary ? temporary : "/tmp") + "/molven-e2e-XXXXXX";
  // `mkdtemp` replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) throwErrno("make a board under " + pattern);
  // Resolves symbolic links in the temporary path, so `path()` gives the directory's real name.
  root_ = fs::canonical(pattern).string();
  // `mkdtemp` creates the directory for its owner alone; a run made as another user must be able
  // to enter it.
  fs::permissions(root_, fs::perms(0755));
}

Board::~Board() {
  std::error_code ignored;
  // The form with an error code does not throw on a failed removal, which in a destructor would
  // end the program.
  fs::remove_all(root_, ignored);
}

std::string Board::path(std::string_view relpath) const {
  return relpath.empty() ? root_ : root_ + "/" + std::string(relpath);
}

void Board::write(std::string_view relpath, std::string_view bytes) const {
  const fs::path file = path(relpath);
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Pushes buffered bytes out now, so a failed write throws here instead of going unnoticed when
  // the stream is destroyed.
  if (!stream.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string Board::read(std::string_view relpath) const {
  std::ifstream stream(path(relpath), std::ios::binary);
  if (!stream) throw std::runtime_error("cannot read " + path(relpath));
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void Board::setMode(std::string_view relpath, unsigned mode) const {
  fs::permissions(path(relpath), static_cast<fs::perms>(mode));
}

// Call it after the board's files are written: what root adds later still belongs to root. It does
// nothing when the tests are not root or "nobody" does not exist.
void Board::handOver() const {
  if (::geteuid() != 0) return;
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return;
  auto give = [nobody](const fs::path& entry) {
    // `lchown` changes a symbolic link itself, never the file it points to.
    if (::lchown(entry.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot hand over " + entry.string());
    }
  };
  give(root_);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) give(entry.path());
}

bool Board::exists(std::string_view relpath) const {
  // Looks at the entry without following it, so a dangling symbolic link exists too.
  return fs::exists(fs::symlink_status(path(relpath)));
}

std::vector<std::string> Board::files() const {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
    // Directories and symbolic links are left out, even links to regular files.
    if (fs::is_regular_file(entry.symlink_status())) {
      found.push_back(entry.path().lexically_relative(root_).generic_string());
    }
  }
  // Directory iteration has no fixed order; sorting makes the list repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

std::map<std::string, std::string> Board::snapshot() const {
  std::map<std::string, std::string> contents;
  for (const std::string& file : files()) contents.emplace(file, read(file));
  return contents;
}

RunResult Board::run(const RunOptions& options) const {
  const Launch launch(root_, options);
  if (!launch.possible()) {
    skipRunWithoutNobody();
    return {};
  }
  Pipe out = makePipe();
  Pipe err = makePipe();
  Pipe report = makePipe();
  const pid_t pid = ::fork();
  if (pid < 0) throwErrno("fork");
  if (pid == 0) {
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // `setpgid` makes the child the leader of a new group, which `awaitExit` needs to kill it
    // together with its descendants. Input from /dev/null is at its end from the first read.
    if (nothing < 0 || ::setpgid(0, 0) != 0 || ::dup2(nothing, 0) < 0 ||
        ::dup2(out.write.get(), 1) < 0 || ::dup2(err.write.get(), 2) < 0) {
      failStart(report.write.get(), Step::Redirect);
    }
    launch.become(report.write.get());
  }
  // With these left open in the parent, the read ends would never report end of file.
  out.write.reset();
  err.write.reset();
  launch.awaitStart(pid, report);

  RunResult result;
  const Deadline deadline(options.timeout);
  std::pair<Descriptor*, std::string*> streams[] = {{&out.read, &result.out},
                                                    {&err.read, &result.err}};
  // Both streams are read in one loop, because a run blocked on a full pipe would never finish
  // while the parent waited on the other.
  while ((out.read.isOpen() || err.read.isOpen()) && !deadline.passed()) {
    pollfd polled[2];
    // A closed stream gives descriptor -1, which poll skips, leaving `revents` at 0.
    for (int i = 0; i < 2; ++i) polled[i] = pollfd{streams[i].first->get(), POLLIN, 0};
    if (::poll(polled, 2, deadline.pollTimeout(options.timeout)) < 0 && errno != EINTR) {
      throwErrno("poll the run's output");
    }
    for (int i = 0; i < 2; ++i) {
      if (polled[i].revents != 0 && !readSome(polled[i].fd, *streams[i].second)) {
        streams[i].first->reset();
      }
    }
  }
  // Closing its output does not mean the run has ended, so the exit is awaited under the same
  // deadline.
  result.status = awaitExit(pid, deadline, options.timeout);
  return result;
}

BackgroundRun Board::start(const RunOptions& options) const {
  const Launch launch(root_, options);
  if (!launch.possible()) {
    skipRunWithoutNobody();
    return BackgroundRun(-1, options.timeout);
  }
  Pipe report = makePipe();
  const pid_t pid = ::fork();
  if (pid < 0) throwErrno("fork");
  if (pid == 0) {
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Only input is replaced; the run's output goes wherever the test's own output goes.
    if (nothing < 0 || ::setpgid(0, 0) != 0 || ::dup2(nothing, 0) < 0) {
      failStart(report.write.get(), Step::Redirect);
    }
    launch.become(report.write.get());
  }
  launch.awaitStart(pid, report);
  return BackgroundRun(pid, options.timeout);
}

BackgroundRun::BackgroundRun(BackgroundRun&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), timeout_(other.timeout_) {}

BackgroundRun::~BackgroundRun() {
  // The guard matters because the pid is negated: -1 would turn into process 1, and 0 would
  // address the test's own group.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

int BackgroundRun::wait() {
  if (pid_ <= 0) return -1;
  // The time starts here, not at `start`. Clearing `pid_` first makes a second `wait` return -1
  // and keeps the destructor from signalling a pid already reaped.
  return awaitExit(std::exchange(pid_, -1), Deadline(timeout_), timeout_);
}

RunResult Board::runInTerminal(std::string_view keys, std::string_view prompt,
                               const RunOptions& options, std::string_view typeAhead) const {
  const Launch launch(root_, options);
  if (!launch.possible()) {
    skipRunWithoutNobody();
    return {};
  }
  Pipe report = makePipe();
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // The child gets a new session with this terminal as its streams 0 to 2, so it already leads its
  // own process group and needs no `setpgid`.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throwErrno("forkpty");
  if (pid == 0) {
    termios settings{};
    if (::tcgetattr(0, &settings) != 0) failStart(report.write.get(), Step::Terminal);
    // Without output processing a "\n" is not expanded to "\r\n", so the captured bytes are those
    // the run wrote.
    settings.c_oflag &= static_cast<tcflag_t>(~OPOST);
    if (::tcsetattr(0, TCSANOW, &settings) != 0) failStart(report.write.get(), Step::Terminal);
    launch.become(report.write.get());
  }
  const Descriptor terminal(master);
  type(terminal.get(),
       typeAhead);  // as early as can be: the terminal echoes it while the run starts
  launch.awaitStart(pid, report);

  RunResult result;
  const Deadline deadline(options.timeout);
  // An empty prompt means there is nothing to wait for: the keys are typed at once.
  bool typed = prompt.empty();
  if (typed) type(terminal.get(), keys);
  for (bool open = true; open && !deadline.passed();) {
    pollfd polled{terminal.get(), POLLIN, 0};
    // Turning echo off does not wake poll, so until the keys are typed the loop looks again at
    // least every 10 ms.
    const milliseconds most = typed ? options.timeout : milliseconds(10);
    if (::poll(&polled, 1, deadline.pollTimeout(most)) < 0 && errno != EINTR) {
      throwErrno("poll the run's terminal");
    }
    if (polled.revents != 0) open = readSome(terminal.get(), result.out);
    // Searches all output so far, since a prompt can arrive split over several reads.
    if (open && !typed && result.out.find(prompt) != std::string::npos &&
        echoIsOff(terminal.get())) {
      std::this_thread::sleep_for(kKeySettle);
      type(terminal.get(), keys);
      typed = true;
    }
  }
  // Noted before `awaitExit`, which reports a timeout itself; the missing prompt is then not
  // reported as a second failure.
  const bool timedOut = deadline.passed();
  result.status = awaitExit(pid, deadline, options.timeout);
  if (!typed && !timedOut) {
    ADD_FAILURE() << "the run ended before it waited for a key after \"" << prompt << "\"";
  }
  return result;
}

// A run that crosses midnight is made again, so `dateUsed` is the date throughout the run
// returned. The board is not reset between tries.
RunResult Board::runDated(std::string& dateUsed, const RunOptions& options) const {
  for (;;) {
    const std::string before = localDateText();
    RunResult result = run(options);
    if (localDateText() == before) {
      dateUsed = before;
      return result;
    }
  }
}

std::string binary() {
  const char* named = std::getenv("MOLVEN_BINARY");
  if (!named || !*named) {
    throw std::runtime_error("MOLVEN_BINARY is not set: it names the molven binary under test");
  }
  return named;
}

// The last line gets its ending too: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives an
// empty string.
std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string joined;
  for (std::string_view line : lines) (joined += line) += "\r\n";
  return joined;
}

// Keeps the line endings: 2 lines of "a\r\nb\r\nc" are "a\r\nb\r\n". Asking for 3 throws, because
// the "c" has no ending.
std::string firstLines(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < count; ++n) {
    end = text.find("\r\n", end);
    if (end == std::string::npos) throw std::out_of_range("fewer lines than asked for");
    end += 2;
  }
  return text.substr(0, end);
}

bool isFailureReport(std::string_view out, std::string_view text) {
  const std::string head =
      "\r\n" + std::string(text) + " in module QX7      " + std::string(kAtAddress);
  // The 11 characters after the head are the nine of the place and the final "\r\n", so nothing
  // may stand before or after the report.
  return out.size() == head.size() + 11 && out.starts_with(head) &&
         startsWithPlace(out.substr(head.size())) && out.ends_with("\r\n");
}

std::string withoutAddress(std::string out) {
  for (std::size_t at = out.find(kAtAddress); at != std::string::npos;
       at = out.find(kAtAddress, at + 1)) {
    const std::size_t place = at + kAtAddress.size();
    // The mask is as long as the place, nine characters, so the rest of the text keeps its
    // position. An "at address " with no place after it stays as it is.
    if (startsWithPlace(std::string_view(out).substr(place))) out.replace(place, 9, "####:####");
  }
  return out;
}

std::string localDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// Writes 4096-byte blocks until a write fails or takes nothing; no other bound stops it, so `path`
// belongs on a small file system. The file stays and keeps the space taken.
void fillFileSystem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot make " + path);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

bool lockAsARun(int fd) {
  // Zeroed start and length cover the file from its first byte to its end, however far it grows;
  // open-file-description locks also require the zero pid.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // The lock belongs to the open file description, not the process, so closing another descriptor
  // of the same file does not release it. The call waits while a conflicting lock is held.
  return ::fcntl(fd, F_OFD_SETLKW, &whole) == 0;
}

}  // namespace molven::e2e
