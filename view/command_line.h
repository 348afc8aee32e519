#pragma once
// The command line of molven-view: `molven-view [--no-color] FILE`, `--help` or `--version`.
// Any unknown option, or a file count other than one for a view, is a usage error. --help and
// --version need no file and win over a view; --help wins over --version.

#include <span>
#include <string>
#include <string_view>

namespace molven::view {

/// What the command line asks for.
enum class Action { View, Help, Version, UsageError };

/// A parsed command line.
struct CommandLine {
  Action action = Action::UsageError;
  bool noColor = false;  ///< --no-color was given
  std::string path;      ///< the file to view (Action::View only)
  std::string problem;   ///< what is wrong (Action::UsageError only)
};

/// Parses the arguments after the program name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

/// The usage text, for --help and after a usage error.
std::string_view usageText();

/// The --version line.
std::string_view versionText();

}  // namespace molven::view
