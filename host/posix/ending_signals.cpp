#include "host/posix/ending_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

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

}  // namespace molven::host
