#include "view/command_line.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <vector>

namespace molven::view {

namespace {

/// getopt_long's codes for the options; above any character, so that getopt_long's optopt tells
/// which option it refused.
enum OptionCode : int { kColor = 256, kNoColor, kHtml, kHistory, kDays, kHelp, kVersion };

/// The options.
constexpr std::array<option, 8> kOptions = {{
    {"color", optional_argument, nullptr, kColor},
    {"no-color", no_argument, nullptr, kNoColor},
    {"html", no_argument, nullptr, kHtml},
    {"history", required_argument, nullptr, kHistory},
    {"days", required_argument, nullptr, kDays},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
}};

/// The name of the option with `code`.
std::string_view optionName(int code) {
  for (const option& known : kOptions) {
    if (known.val == code && known.name != nullptr) {
      return known.name;
    }
  }
  return {};
}

/// How many options `argument` (a "--" argument, perhaps with "=VALUE") is a prefix of.
int prefixMatches(std::string_view argument) {
  std::string_view name = argument.substr(2);
  name = name.substr(0, name.find('='));
  int matches = 0;
  for (const option& known : kOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(name)) {
      ++matches;
    }
  }
  return matches;
}

/// What is wrong with the argument getopt_long refused: `optionCode` is its optopt, `argument`
/// the argument it stood in.
std::string refusal(int optionCode, std::string_view argument) {
  if (optionCode >= kColor) {
    return "option '--" + std::string(optionName(optionCode)) + "' doesn't allow an argument";
  }
  if (optionCode != 0) {
    return "invalid option -- '" + std::string(1, static_cast<char>(optionCode)) + "'";
  }
  if (argument.starts_with("--") && prefixMatches(argument) > 1) {
    return "option '" + std::string(argument) + "' is ambiguous";
  }
  return "unrecognized option '" + std::string(argument) + "'";
}

/// What is wrong with the argument getopt_long answered ':' for: an option's missing argument,
/// or an argument given to an option that takes none (MinGW's getopt_long answers ':' for both,
/// glibc's '?' for the second).
std::string argumentProblem(int optionCode, std::string_view argument) {
  if (argument.find('=') != std::string_view::npos) {
    return refusal(optionCode, argument);
  }
  return "option '--" + std::string(optionName(optionCode)) + "' requires an argument";
}

/// The fewest and the most days a history view covers.
constexpr int kFewestDays = 1;
constexpr int kMostDays = 3660;

/// Sets `days` from the N of --days=N; false for anything but a whole number in range.
bool parseDays(std::string_view word, int& days) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || word.starts_with('+') ||
      value < kFewestDays || value > kMostDays) {
    return false;
  }
  days = value;
  return true;
}

/// Sets `when` from the WHEN of --color=WHEN; false for a word that is none.
bool parseWhen(std::string_view word, ColourWhen& when) {
  if (word == "always") {
    when = ColourWhen::Always;
  } else if (word == "never") {
    when = ColourWhen::Never;
  } else if (word == "auto") {
    when = ColourWhen::Auto;
  } else {
    return false;
  }
  return true;
}

/// What is wrong with a view's options and its `fileCount` files; empty when nothing is.
std::string viewProblem(const CommandLine& line, bool daysGiven, std::size_t fileCount) {
  if (daysGiven && line.history.empty()) {
    return "option '--days' needs '--history'";
  }
  if (!line.history.empty() && !line.html) {
    return fileCount == 0 ? "" : "the history's terminal view takes no file";
  }
  if (fileCount == 0) {
    return "no file given";
  }
  return fileCount == 1 ? "" : "more than one file given";
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  // getopt_long takes a C argument vector it may reorder: a copy of the arguments, with the
  // program's name in front.
  std::vector<std::string> storage{"molven-view"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  CommandLine line;
  bool help = false;
  bool version = false;
  bool daysGiven = false;
  optind = 0;  // starts glibc's getopt afresh, for a second parse in one process
  opterr = 0;  // the problem is reported here, not by getopt_long
  for (;;) {
    // The leading ':' makes a missing argument ':' rather than '?'.
    const int code = getopt_long(argc, argv.data(), ":h", kOptions.data(), nullptr);
    if (code == -1) {
      break;
    }
    switch (code) {
      case kColor:
        if (optarg == nullptr) {
          line.colour = ColourWhen::Always;
        } else if (!parseWhen(optarg, line.colour)) {
          line.problem = "invalid argument '" + std::string(optarg) +
                         "' for '--color'; valid arguments are 'always', 'never' and 'auto'";
          return line;
        }
        break;
      case kNoColor: line.colour = ColourWhen::Never; break;
      case kHtml: line.html = true; break;
      case kHistory: line.history = optarg; break;
      case kDays:
        if (!parseDays(optarg, line.days)) {
          line.problem = "invalid argument '" + std::string(optarg) +
                         "' for '--days'; a whole number of days from 1 to 3660";
          return line;
        }
        daysGiven = true;
        break;
      case 'h':
      case kHelp: help = true; break;
      case kVersion: version = true; break;
      case ':':
        line.problem = argumentProblem(optopt, argv[static_cast<std::size_t>(optind - 1)]);
        return line;
      default:
        line.problem = refusal(optopt, argv[static_cast<std::size_t>(optind - 1)]);
        return line;
    }
  }
  if (help || version) {
    line.action = help ? Action::Help : Action::Version;
    return line;
  }
  const auto fileCount = static_cast<std::size_t>(argc - optind);
  line.problem = viewProblem(line, daysGiven, fileCount);
  if (!line.problem.empty()) {
    return line;
  }
  line.action = Action::View;
  if (fileCount == 1) {
    line.path = argv[static_cast<std::size_t>(optind)];
  }
  return line;
}

std::string_view usageText() {
  return "Usage: molven-view [--color[=WHEN]] [--no-color] [--html] FILE\n"
         "       molven-view [--color[=WHEN]] [--no-color] --history HISTORY [--days N]\n"
         "       molven-view --html --history HISTORY [--days N] FILE\n"
         "       molven-view -h | --help | --version\n";
}

std::string helpText() {
  return std::string(usageText()) +
         "Shows a molven bulletin, plain or coloured with AVATAR codes, in the terminal, or\n"
         "writes it as a web page; shows the door history alone, or its chart on the page.\n"
         "With FILE -, reads standard input.\n"
         "\n"
         "  --color[=WHEN]  colour the text: always, never or auto; --color alone is always\n"
         "  --no-color      the same as --color=never\n"
         "  --html          write the bulletin as a standalone HTML page, in colour\n"
         "  --history=HISTORY\n"
         "                  show the door history molven keeps, as uses per day: a table\n"
         "                  and bars, or with --html a chart under the bulletin's page\n"
         "  --days=N        the history's last N days (1 to 3660; 14 by default)\n"
         "  -h, --help      show this help and exit\n"
         "  --version       show the version and exit\n"
         "\n"
         "Without --color, or with --color=auto, the text is coloured when standard output is a\n"
         "terminal and NO_COLOR is unset or empty.\n";
}

std::string_view versionText() { return "molven-view " MOLVEN_VERSION "\n"; }

}  // namespace molven::view
