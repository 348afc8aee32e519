#pragma once
// What an ending signal puts right before the run ends: the files the run has made and not yet
// finished (its replacements, not yet renamed, and the run lock it made), and the terminal's
// settings while the run waits for a key. A run ended by SIGTERM, SIGINT or SIGHUP removes those
// files and gives the terminal back its settings, then ends by that signal; a run killed outright
// leaves its replacements, which a later run removes (see leftover_replacements.h).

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

}  // namespace molven::host
