#include "view/command_line.h"

#include <vector>

namespace molven::view {

namespace {

/// The action for a command line with no unknown option.
Action chooseAction(bool help, bool version, std::size_t fileCount) {
  if (help) {
    return Action::Help;
  }
  if (version) {
    return Action::Version;
  }
  return fileCount == 1 ? Action::View : Action::UsageError;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  bool help = false;
  bool version = false;
  std::vector<std::string_view> files;
  for (std::string_view argument : arguments) {
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--no-color") {
      line.noColor = true;
    } else if (argument.size() > 1 && argument.front() == '-') {
      line.problem = "unknown option '" + std::string(argument) + "'";
      return line;
    } else {
      files.push_back(argument);
    }
  }
  line.action = chooseAction(help, version, files.size());
  if (line.action == Action::View) {
    line.path = files.front();
  } else if (line.action == Action::UsageError) {
    line.problem = files.empty() ? "no file given" : "more than one file given";
  }
  return line;
}

std::string_view usageText() {
  return "Usage: molven-view [--no-color] FILE\n"
         "       molven-view --help | --version\n"
         "Shows a molven bulletin, plain or coloured with AVATAR codes, in the terminal.\n"
         "\n"
         "  --no-color  show the text only, with no colours or other escapes\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Colour is also off when NO_COLOR is set or standard output is not a terminal.\n";
}

std::string_view versionText() { return "molven-view " MOLVEN_VERSION "\n"; }

}  // namespace molven::view
