// molven: consolidates a board's door counter files and writes its two usage bulletins. Without
// arguments it runs the board in the current directory; see helpText() for the options.

#include <cstdio>
#include <new>

#include "app/check.h"
#include "app/command_line.h"
#include "app/failure_causes.h"
#include "app/leftover_notes.h"
#include "app/molven.h"
#include "app/shared_board.h"
#include "app/shown_text.h"
#include "host/host.h"

namespace {

using namespace molven;

// Writes `text` to `stream` at once; false when it could not all be written.
bool writeOut(const std::string& text, std::FILE* stream) {
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

// --help and --version: the text on standard output, 0 once it is all there, else 1.
int answer(const std::string& text) {
  if (writeOut(text, stdout)) return 0;
  writeOut("molven: cannot write to standard output\n", stderr);
  return 1;
}

int misuse(const std::string& problem) {
  writeOut("molven: " + shownSystemText(problem) + "\n" + usageText(), stderr);
  return kCommandLineStatus;
}

// --explain N: failure N's meaning, causes and fixes; a number that is no failure is a misuse.
int explain(int number) {
  const std::string text = failureExplanation(number);
  if (text.empty()) return misuse("molven has no failure " + std::to_string(number));
  return answer(text);
}

// Why a -C directory cannot be entered.
const char* reasonFor(host::Refusal refusal) {
  switch (refusal) {
    case host::Refusal::NotFound: return "no such directory";
    case host::Refusal::PathNotFound:
      return "not a directory, or a directory on its path is missing";
    case host::Refusal::AccessDenied: return "permission denied";
    default: return "the system refused it";
  }
}

// Enters each -C directory in turn; false, with the reason on standard error, at one that cannot
// be entered.
bool enterDirectories(host::Host& host, const CommandLine& line) {
  for (const std::string& directory : line.directories) {
    const host::Refusal refusal = host.changeDirectory(directory);
    if (refusal == host::Refusal::None) continue;
    writeOut("molven: cannot enter directory '" + shownSystemText(directory) +
                 "': " + reasonFor(refusal) + "\n",
             stderr);
    return false;
  }
  return true;
}

// --check: the table of what a run would do and why it would stop, on standard output; the
// status the run would end with.
int check(host::Host& host, const CommandLine& line) {
  const CheckResult result = checkBoard(host, line.history);
  writeOut(checkTable(result) + checkExplanation(result, host) +
               leftoverReplacementNotes(host, result) + sharedFileSystemNotes(host, result),
           stdout);
  return checkStatus(result);
}

// Carries out what the command line asks; gives the exit status. An allocation that fails
// outside a run escapes as std::bad_alloc.
int carryOut(host::Host& host, const CommandLine& line) {
  switch (line.action) {
    case Action::Help: return answer(helpText());
    case Action::Version: return answer(versionText());
    case Action::Misuse: return misuse(line.problem);
    case Action::Explain: return explain(line.failure);
    case Action::Run:
    case Action::Check: break;
  }
  if (!enterDirectories(host, line)) return kCommandLineStatus;
  if (line.action == Action::Check) return check(host, line);
  return runBoard(host, HistoryUse{.path = line.history});
}

}  // namespace

int main(int argc, char** argv) {
  host::Host& host = host::posixHost();  // first: it sets up the process's standard descriptors
  try {
    return carryOut(host, parseCommandLine(argc, argv));
  } catch (const std::bad_alloc&) {
    host.writeConsole(kStartupOutOfMemoryReport);
    return kStartupStatus;
  }
}
