#pragma once
// The command line: what molven is asked to do, and the texts it answers with. Parsed with GNU
// conventions: options may come in any order, long options may be abbreviated, "--" ends them.

#include <optional>
#include <string>
#include <vector>

namespace molven {

/// What a command line asks for.
enum class Action {
  Run,      ///< a run of the board (no arguments at all)
  Check,    ///< --check: a run that reads everything and changes nothing
  Explain,  ///< --explain N: what failure N means, its usual causes and fixes
  Help,     ///< --help: the help text on standard output
  Version,  ///< --version: the version on standard output
  Misuse,   ///< anything else: `problem` and the usage line on standard error, exit 2
};

/// A parsed command line.
struct CommandLine {
  Action action = Action::Run;
  /// The directories of -C/--directory in the order given; each is entered from the one before,
  /// as make and git do.
  std::vector<std::string> directories;
  /// For Explain: the failure number asked about.
  int failure = 0;
  /// For Misuse: what is wrong, as one line without its end.
  std::string problem;
  /// For Run and Check, from --history: the door history file to append the run's block to,
  /// relative to the board; the last one given counts.
  std::optional<std::string> history;
};

/// The exit status of a command line that cannot be carried out: misuse, or a -C directory that
/// cannot be entered. Nothing has been read or written then.
inline constexpr int kCommandLineStatus = 2;

/// Parses argv. The first wrong word makes it a Misuse; otherwise --help, then --version, win
/// over the other options given with them.
CommandLine parseCommandLine(int argc, char* const* argv);

/// The help text of --help, ending with a line end.
std::string helpText();
/// The text of --version, ending with a line end.
std::string versionText();
/// The two lines standard error gets after a misuse's problem.
std::string usageText();

}  // namespace molven
