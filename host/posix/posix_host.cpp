// The host on POSIX: files through file descriptors, the console on standard output, the
// terminal through termios, the date from the local time zone.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "host/host.h"
#include "host/posix/beside_files.h"
#include "host/posix/descriptor_file.h"
#include "host/posix/ending_signals.h"
#include "host/posix/file_system.h"
#include "host/posix/identity_switch.h"
#include "host/posix/locks_and_leases.h"
#include "host/posix/path_facts.h"
#include "host/posix/posix_clock.h"
#include "host/posix/refusal_of.h"
#include "host/posix/safe_path.h"

namespace molven::host {
namespace {

using posix::refusalOf;

// How often a name that changes while it is opened is resolved again before the open fails (the
// first open, by the name alone, apart).
constexpr int kMostAttempts = 8;

// What `status` tells of the directory, link or file at `path`.
WalkStep stepOf(const std::string& path, const struct stat& status) {
  return {path, status.st_uid, status.st_mode & 07777u, S_ISDIR(status.st_mode),
          S_ISLNK(status.st_mode)};
}

// The steps a resolution passed, as a walk tells them.
void tellPassed(const std::vector<PassedStep>& passed, PathWalk& walk) {
  walk.passed.clear();
  for (const PassedStep& step : passed) walk.passed.push_back(stepOf(step.path, step.status));
}

// Opens the real target of `path` safely (see safe_path.h) without blocking on a pipe that has
// no other end, then makes the descriptor blocking; `status` is the opened file's. The file is
// first opened by its name in the directory the walk reached; where that finds nothing or a
// link, and where a name changes between its resolution and its open (a link or a new file put
// in its place), the path is resolved again, its last component looked at. With `walk`, it tells
// what the resolution of the open that counts passed and where it ended; with `reached`, gives
// the real target that open reached.
Refusal openDescriptor(WalkedDirectories& walked, const std::string& path, int flags, int& handle,
                       struct stat& status, PathWalk* walk, RealTarget* reached) {
  for (int attempt = 0;; ++attempt) {
    RealTarget target;
    std::vector<PassedStep> passed;
    const LastComponent last =
        attempt == 0 ? LastComponent::LeftToTheOpen : LastComponent::LookedAt;
    const Refusal resolved = walked.resolve(path, target, walk ? &passed : nullptr, last);
    if (walk) tellPassed(passed, *walk);
    if (resolved != Refusal::None) return resolved;
    if (!target.exists) return Refusal::NotFound;
    Descriptor opened;
    const Refusal refusal = openRealTarget(target, flags | O_NONBLOCK, opened, status);
    if (refusal != Refusal::None) {
      const bool changed =
          refusal == Refusal::NotFound || (refusal == Refusal::Other && errno == ELOOP);
      if (changed && attempt < kMostAttempts) continue;
      return refusal;
    }
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      return Refusal::AccessDenied;
    }
    ::fcntl(opened.get(), F_SETFL, flags);  // the flags F_SETFL sets are all among `flags`
    handle = opened.release();
    if (walk) {
      walk->exists = true;
      walk->target = stepOf(target.path, status);
    }
    if (reached) *reached = std::move(target);
    return Refusal::None;
  }
}

class PosixHost final : public Host {
 public:
  PosixHost() {
    // A standard descriptor closed at start would be taken by the first file opened, which would
    // then receive the console's bytes: each closed one is opened on /dev/null.
    for (int standard = 0; standard <= 2; ++standard) {
      if (::fcntl(standard, F_GETFD) >= 0 || errno != EBADF) continue;
      const int opened = ::open("/dev/null", standard == 0 ? O_RDONLY : O_WRONLY);
      if (opened > standard) {
        ::dup2(opened, standard);
        ::close(opened);
      }
    }
    // A write past the file-size limit or to a closed pipe is a refusal to report, not a reason
    // to die without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    // The kernel tells the holder of a lease with SIGIO that another process waits to open the
    // file; molven lets go of it when its rewrite is done, never sooner.
    ::signal(SIGIO, SIG_IGN);
    removeUnfinishedOnEndingSignals();
  }

  using Host::open;
  Refusal open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file,
               std::unique_ptr<Directory>* through) override {
    RealTarget reached;
    RealTarget* wanted = through ? &reached : nullptr;
    const Refusal refusal = mode == OpenMode::Write
                                ? openNoting(path, O_WRONLY, file, nullptr, wanted)
                                : openForReading(path, mode == OpenMode::Read ? O_RDONLY : O_RDWR,
                                                 file, nullptr, wanted);
    if (refusal == Refusal::None && through) {
      *through = std::make_unique<posix::PosixDirectory>(std::move(reached));
    }
    return refusal;
  }

  Refusal openReadWalked(const std::string& path, std::unique_ptr<File>& file,
                         PathWalk& walk) override {
    return openForReading(path, O_RDONLY, file, &walk);
  }

  Refusal openStream(Stream stream, std::unique_ptr<File>& file) override {
    const int handle = ::fcntl(stream == Stream::Input ? 0 : 1, F_DUPFD_CLOEXEC, 3);
    if (handle < 0) return refusalOf(errno, "/");
    return own(handle, file);
  }

  Refusal directoryBeside(const std::string& path, std::unique_ptr<Directory>& directory) override {
    RealTarget target;
    if (const Refusal refusal = walked_.resolve(path, target); refusal != Refusal::None) {
      return refusal;
    }
    directory = std::make_unique<posix::PosixDirectory>(std::move(target));
    return Refusal::None;
  }

  std::optional<FileIdentity> identity(const std::string& path) override {
    RealTarget target;
    if (walked_.resolve(path, target) != Refusal::None || !target.exists) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(target.status.st_dev),
                        static_cast<std::uint64_t>(target.status.st_ino)};
  }

  // The name is read once; only a change of directory reads it again.
  Refusal currentDirectory(std::string& directory) override {
    if (!currentDirectory_.empty()) {
      directory = currentDirectory_;
      return Refusal::None;
    }
    char name[PATH_MAX];
    if (!::getcwd(name, sizeof name)) {
      return errno == ENOENT ? Refusal::PathNotFound : refusalOf(errno);
    }
    directory = name;
    currentDirectory_ = directory;
    return Refusal::None;
  }

  Refusal changeDirectory(const std::string& path) override {
    currentDirectory_.clear();
    return ::chdir(path.c_str()) == 0 ? Refusal::None : refusalOf(errno, path);
  }

  Refusal holdHandle(std::unique_ptr<File>& file) override {
    const int handle = ::open("/", O_PATH | O_CLOEXEC);
    return handle >= 0 ? own(handle, file) : refusalOf(errno);
  }

  void keepAccessTimes() override { keepAccessTimes_ = true; }

  Refusal walkTo(const std::string& path, PathWalk& walk) override {
    RealTarget target;
    std::vector<PassedStep> passed;
    const Refusal refusal = walked_.resolve(path, target, &passed);
    tellPassed(passed, walk);
    if (refusal != Refusal::None) return refusal;
    walk.exists = target.exists;
    if (target.exists) walk.target = stepOf(target.path, target.status);
    return Refusal::None;
  }

  std::uint32_t effectiveUser() override { return ::geteuid(); }

  IdentitySwitch becomeUser(std::uint32_t user, Refusal& refusal) override {
    return host::becomeUser(user, refusal, walked_);
  }

  PathFacts lookAt(const std::string& path) override { return lookAtPath(path); }

  Refusal namesIn(const std::string& path, std::vector<std::string>& names) override {
    return namesInDirectory(path, names);
  }

  std::string userName() override { return effectiveUserName(); }

  bool isTerminal(Stream stream) override { return ::isatty(stream == Stream::Input ? 0 : 1); }

  int terminalWidth() override {
    struct winsize size {};
    if (::isatty(1) && ::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
  }

  void writeConsole(std::string_view bytes) override {
    posix::writeAll(bytes.size(), [&](std::size_t done) {
      return ::write(1, bytes.data() + done, bytes.size() - done);
    });
  }

  void pause(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }

  void awaitKey() override {
    struct termios saved {};
    const bool terminal = ::tcgetattr(0, &saved) == 0;
    if (terminal) {
      struct termios raw = saved;
      // Ctrl-C, Ctrl-\ and Ctrl-Z are keys too: they end the wait, not the run.
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      const EndingSignalsHeld held;
      noteTerminalSettings(saved);
      ::tcsetattr(0, TCSANOW, &raw);
      ::tcflush(0, TCIFLUSH);
    }
    std::uint8_t key = 0;
    while (::read(0, &key, 1) < 0 && errno == EINTR) {
    }
    if (terminal) {
      const EndingSignalsHeld held;
      ::tcsetattr(0, TCSANOW, &saved);
      forgetTerminalSettings();
    }
  }

  Date today() override {
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }

  LocalTime now() override { return localTimeNow(); }

 private:
  // Opens `path` with `flags`, keeping its access time when asked to; with `walk`, tells what
  // the open's walk passed and reached.
  Refusal openForReading(const std::string& path, int flags, std::unique_ptr<File>& file,
                         PathWalk* walk = nullptr, RealTarget* reached = nullptr) {
    if (keepAccessTimes_) {
      // Only the file's owner (or root) may ask for it: anyone else reads as usual.
      const Refusal refusal = openNoting(path, flags | O_NOATIME, file, walk, reached);
      if (refusal != Refusal::AccessDenied || errno != EPERM) return refusal;
    }
    return openNoting(path, flags, file, walk, reached);
  }

  // Opens `path` with `flags` as a file that keeps what its open found; with `walk`, tells what
  // its walk passed and reached.
  Refusal openNoting(const std::string& path, int flags, std::unique_ptr<File>& file,
                     PathWalk* walk = nullptr, RealTarget* reached = nullptr) {
    struct stat status {};
    int handle = -1;
    const Refusal refusal = openDescriptor(walked_, path, flags, handle, status, walk, reached);
    if (refusal != Refusal::None) return refusal;
    return own(handle, file, status);
  }

  // `handle` as a file object; `opened`, what its open found.
  static Refusal own(int handle, std::unique_ptr<File>& file,
                     std::optional<struct stat> opened = std::nullopt) {
    try {
      file = std::make_unique<posix::PosixFile>(handle, opened);
    } catch (...) {
      ::close(handle);
      throw;
    }
    return Refusal::None;
  }

  bool keepAccessTimes_ = false;
  WalkedDirectories walked_;      ///< the directories walked to, gone on from by later paths
  std::string currentDirectory_;  ///< the current directory's name once read, else empty
};

}  // namespace

Host& posixHost() {
  static PosixHost host;
  return host;
}

}  // namespace molven::host
