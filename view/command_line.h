#pragma once
// The command line of molven-view, parsed with getopt_long in the GNU way: options and the file
// may come in any order, long options may be shortened to any unambiguous prefix, `--` ends the
// options, and a FILE of `-` is standard input.
//   molven-view [--color[=WHEN]] [--no-color] [--html] FILE
//   molven-view [--color[=WHEN]] [--no-color] --history HISTORY [--days N]
//   molven-view --html --history HISTORY [--days N] FILE
//   molven-view -h | --help | --version
// WHEN is always, never or auto; --color alone is always, --no-color is --color=never, and the
// last of them counts. N is a whole number of days from 1 to 3660, 14 when not given. Any
// unknown or malformed option, --days without --history, a file count other than one for a
// bulletin or a page, or a file given to the history's terminal view, is a usage error. --help
// and --version need no file and win over a view; --help wins over --version.

#include <span>
#include <string>
#include <string_view>

namespace molven::view {

/// What the command line asks for.
enum class Action { View, Help, Version, UsageError };

/// When the terminal text is coloured.
enum class ColourWhen {
  Always,  ///< always
  Never,   ///< never
  Auto,    ///< when standard output is a terminal and NO_COLOR is unset or empty
};

/// A parsed command line.
struct CommandLine {
  Action action = Action::UsageError;
  ColourWhen colour = ColourWhen::Auto;  ///< from --color and --no-color
  bool html = false;                     ///< --html: write a web page, not terminal text
  std::string path;  ///< the bulletin to view, "-" for standard input; empty for the history alone
  std::string history;  ///< --history: the door history to show; empty when not asked for
  int days = 14;        ///< --days: how many days of the history the view covers
  std::string problem;  ///< what is wrong (UsageError only)
};

/// Parses the arguments after the program name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

/// The usage lines, on standard error after a usage error.
std::string_view usageText();

/// The --help text: the usage lines and what each option does.
std::string helpText();

/// The --version line.
std::string_view versionText();

}  // namespace molven::view
