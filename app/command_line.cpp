/*
 * Turns argv into one CommandLine with getopt_long and holds the help, version and usage texts.
 * The scan stops at the first option it cannot accept; problemWith words the refusal and misuse
 * wraps it in a result. Help and version are only noted during the scan and decided after it, so a
 * wrong option later on the line still wins over them. The scan uses getopt's global variables, so
 * two threads must not parse at once.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <optional>
#include <string_view>
#include <utility>

namespace molven {
namespace {

// The long options answer with values beyond any byte, so a refusal tells them from the short ones.
enum LongOption { kCheck = 256, kDirectory, kExplain, kHelp, kVersion, kHistory };

// The leading colon makes getopt_long answer ':' for a missing argument and '?' for other
// refusals, which problemWith needs to tell them apart.
constexpr const char* kShortOptions = ":hC:";
constexpr option kLongOptions[] = {
    {"check", no_argument, nullptr, kCheck},
    {"directory", required_argument, nullptr, kDirectory},
    {"explain", required_argument, nullptr, kExplain},
    {"help", no_argument, nullptr, kHelp},
    {"history", required_argument, nullptr, kHistory},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A failure number as typed: 1 to 255 in decimal digits, or nothing.
std::optional<int> failureNumber(std::string_view text) {
  // Three digits at most, so the number cannot overflow: "255" grows as 2, 25, 255 and passes,
  // "256" fails the range test, and "007" reads as 7.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 255) return std::nullopt;
  return number;
}

CommandLine misuse(std::string problem) {
  CommandLine line;
  line.action = Action::Misuse;
  line.problem = std::move(problem);
  return line;
}

// What is wrong with the option getopt_long just refused with `option` (':' or '?'). A long
// option always takes its whole word, so the word before optind is the one typed.
std::string problemWith(char* const* argv, int option) {
  // A refused short option leaves its character in optopt, a long one its value from 256 up, or 0
  // when no option matched. kCheck must therefore stay the smallest long value.
  if (optopt > 0 && optopt < kCheck) {
    const std::string name(1, static_cast<char>(optopt));
    return option == ':' ? "option requires an argument -- '" + name + "'"
                         : "invalid option -- '" + name + "'";
  }
  std::string word = argv[optind - 1];
  // "--check=yes" is cut to "--check", so the message names the option without its value.
  word = word.substr(0, word.find('='));
  // An abbreviation that fits several options, such as --h for help and history, also ends here.
  if (optopt == 0) return "unrecognized option '" + word + "'";
  return "option '" + word +
         (option == ':' ? "' requires an argument" : "' doesn't allow an argument");
}

}  // namespace

CommandLine parseCommandLine(int argc, char* const* argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;  // the messages are ours
  for (;;) {
    const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
      case kHelp: help = true; break;
      case kVersion: version = true; break;
      // Check and Explain set the same field, so the later one on the line decides.
      case kCheck: line.action = Action::Check; break;
      case kExplain: {
        const std::optional<int> number = failureNumber(optarg);
        if (!number) return misuse("invalid failure number '" + std::string(optarg) + "'");
        line.action = Action::Explain;
        line.failure = *number;
        break;
      }
      case 'C':
      case kDirectory: line.directories.emplace_back(optarg); break;
      case kHistory: line.history = optarg; break;
      default: return misuse(problemWith(argv, option));
    }
  }
  // Answered before the test for stray words, so "--help extra" still shows the help. The new
  // CommandLine drops directories and history gathered so far.
  if (help) return CommandLine{Action::Help, {}, 0, {}, {}};
  if (version) return CommandLine{Action::Version, {}, 0, {}, {}};
  // getopt_long moves words that are no options to the end, so optind stands at the first of them.
  if (optind < argc) return misuse("unexpected argument '" + std::string(argv[optind]) + "'");
  return line;
}

std::string helpText() {
  return "Usage: molven [--check] [-C DIR] [--history FILE]\n"
         "       molven --explain N\n"
         "Consolidate the door counter files of the board in the current directory and write\n"
         "its two usage bulletins, as molven.cfg says.\n"
         "\n"
         "  -C, --directory=DIR  run in DIR instead of the current directory\n"
         "      --check          read everything a run would read, change nothing, and show\n"
         "                       each door with the count a run would write now; exit with the\n"
         "                       failure number a run would end with, or 0; a failure is\n"
         "                       followed by its cause and fix\n"
         "      --explain=N      show what failure N means, its usual causes and their fixes\n"
         "      --history=FILE   after a run that ends normally, append each door's count to\n"
         "                       the door history FILE (CSV, relative to the board)\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Exit status: 0 after a normal run, the failure number after a failure report,\n"
         "2 when the command line cannot be carried out (nothing is touched then).\n"
         "See molven(1) for the configuration, the failures and scheduling a run.\n";
}

// MOLVEN_VERSION must be a string literal, as it is joined with its neighbours at compile time.
std::string versionText() { return "molven " MOLVEN_VERSION "\n"; }

// Repeats the usage lines of helpText, so a change of the options belongs in both.
std::string usageText() {
  return "Usage: molven [--check] [-C DIR] [--history FILE]\n"
         "       molven --explain N\n"
         "Try 'molven --help' for more information.\n";
}

}  // namespace molven
