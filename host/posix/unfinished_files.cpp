#include "host/posix/unfinished_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "host/own_file_names.h"

namespace molven::host {
namespace {

/// One unfinished file: written while the ending signals are held, read by their handler.
struct Unfinished {
  int key = -1;  ///< -1: a free slot
  int directory = -1;
  char name[256] = {};
};

/// The run has at most two replacement files at once (the two bulletins); room for a few more.
std::array<Unfinished, 8> unfinished;

/// The settings the terminal gets back, while `terminalNoted`.
termios terminalSettings{};
bool terminalNoted = false;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

extern "C" void removeUnfinishedAndEnd(int signal) {
  for (const Unfinished& file : unfinished) {
    if (file.key >= 0) ::unlinkat(file.directory, file.name, 0);
  }
  if (terminalNoted) ::tcsetattr(0, TCSANOW, &terminalSettings);
  // The handler was reset to the default action when it was called, and the signal is not held
  // while it runs: raising it again ends the process by it.
  ::raise(signal);
}

/// Whether `entry` is the name of a replacement of `targetName`: ".NAME.molven-" and six letters
/// or digits.
bool isReplacementOf(std::string_view entry, std::string_view targetName) {
  const std::string prefix = replacementPrefix(targetName);
  if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix)) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

/// Removes the replacement file `name` of `directory` when no live run holds it.
void removeWhenLeftOver(int directory, const char* name) {
  const int fd =
      ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::unlinkat(directory, name, 0);
  }
  ::close(fd);
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t held = endingSignals();
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void removeUnfinishedOnEndingSignals() {
  struct sigaction action {};
  action.sa_handler = removeUnfinishedAndEnd;
  action.sa_flags =
      static_cast<int>(SA_RESETHAND | SA_NODEFER);  // the flags are unsigned constants
  action.sa_mask = endingSignals();
  for (const int signal : kEndingSignals) {
    struct sigaction found {};
    // A signal ignored when molven started (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

bool noteUnfinished(int key, int directory, std::string_view name) {
  if (name.size() >= sizeof Unfinished::name) return false;
  for (Unfinished& file : unfinished) {
    if (file.key >= 0) continue;
    file.directory = directory;
    std::memcpy(file.name, name.data(), name.size());
    file.name[name.size()] = '\0';
    file.key = key;
    return true;
  }
  return false;
}

void forgetUnfinished(int key) {
  for (Unfinished& file : unfinished) {
    if (file.key == key) file.key = -1;
  }
}

void noteTerminalSettings(const termios& settings) {
  terminalSettings = settings;
  terminalNoted = true;
}

void forgetTerminalSettings() { terminalNoted = false; }

bool lockAsUnfinished(int fd, int directory, const char* name) {
  struct stat opened {};
  struct stat named {};
  // A sweep that locked the file first has taken it for a leftover. Where the file system takes
  // no lock, no sweep can take a leftover for one either.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  return ::fstat(fd, &opened) == 0 &&
         ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void removeLeftovers(int directory, std::string_view targetName) {
  const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  alignas(8) char entries[8192];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, listing, entries, sizeof entries);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      struct Entry {
        ino64_t inode;
        off64_t next;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const Entry*>(entries + at);
      if (isReplacementOf(entry->name, targetName)) removeWhenLeftOver(directory, entry->name);
      at += entry->length;
    }
  }
  ::close(listing);
}

}  // namespace molven::host
