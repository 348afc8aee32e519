#pragma once
// What a run leaves unfinished: its replacement files, and the terminal while it waits for a
// key. A run ended by SIGTERM, SIGINT or SIGHUP removes the replacements it has made and not yet
// renamed and gives the terminal back its settings, then ends by that signal; a run that was
// killed outright leaves its replacements, and a later run removes them beside the files it
// replaces.
// A replacement file is locked (flock) from its making to its end, so a later run tells a killed
// run's leftover (no lock) from a replacement a live run is still writing.

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace molven::host {

/// Holds SIGTERM, SIGINT and SIGHUP back while it lives, so that a file is made and noted, or
/// renamed and forgotten, as one step.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

/// From now on SIGTERM, SIGINT and SIGHUP remove the unfinished files, then end the process by
/// the same signal, as its default action would.
void removeUnfinishedOnEndingSignals();

/// Notes the unfinished file `name` in directory `directory`, known by `key` (its descriptor),
/// with the ending signals held. False when there is no room to note it.
bool noteUnfinished(int key, int directory, std::string_view name);
/// Forgets the file noted by `key`, with the ending signals held.
void forgetUnfinished(int key);

/// Notes the settings the terminal on standard input is to get back if an ending signal comes
/// before `forgetTerminalSettings`. Both are called with the ending signals held.
void noteTerminalSettings(const termios& settings);
/// Forgets the noted terminal settings.
void forgetTerminalSettings();

/// Locks the new replacement file open as `fd` against every other run's sweep, and checks that
/// `name` in `directory` is still that file (a sweep may have taken it before the lock).
bool lockAsUnfinished(int fd, int directory, const char* name);

/// Removes from `directory` every replacement file of `targetName` (".NAME.molven-XXXXXX") that
/// no live run holds: a killed run's leftovers. They are never read.
void removeLeftovers(int directory, std::string_view targetName);

}  // namespace molven::host
