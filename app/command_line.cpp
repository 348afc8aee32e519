#include "app/command_line.h"

#include <getopt.h>

#include <utility>

namespace molven {
namespace {

// The long options answer with values beyond any byte, so a refusal tells them from the short ones.
enum LongOption { kCheck = 256, kDirectory, kHelp, kVersion };

constexpr const char* kShortOptions = ":hC:";
constexpr option kLongOptions[] = {
    {"check", no_argument, nullptr, kCheck},
    {"directory", required_argument, nullptr, kDirectory},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

CommandLine misuse(std::string problem) {
  CommandLine line;
  line.action = Action::Misuse;
  line.problem = std::move(problem);
  return line;
}

// What is wrong with the option getopt_long just refused with `option` (':' or '?'). A long
// option always takes its whole word, so the word before optind is the one typed.
std::string problemWith(char* const* argv, int option) {
  if (optopt > 0 && optopt < kCheck) {
    const std::string name(1, static_cast<char>(optopt));
    return option == ':' ? "option requires an argument -- '" + name + "'"
                         : "invalid option -- '" + name + "'";
  }
  std::string word = argv[optind - 1];
  word = word.substr(0, word.find('='));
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
      case kCheck: line.action = Action::Check; break;
      case 'C':
      case kDirectory: line.directories.emplace_back(optarg); break;
      default: return misuse(problemWith(argv, option));
    }
  }
  if (help) return CommandLine{Action::Help, {}, {}};
  if (version) return CommandLine{Action::Version, {}, {}};
  if (optind < argc) return misuse("unexpected argument '" + std::string(argv[optind]) + "'");
  return line;
}

std::string helpText() {
  return "Usage: molven [--check] [-C DIR]\n"
         "Consolidate the door counter files of the board in the current directory and write\n"
         "its two usage bulletins, as molven.cfg says.\n"
         "\n"
         "  -C, --directory=DIR  run in DIR instead of the current directory\n"
         "      --check          read everything a run would read, change nothing, and show\n"
         "                       each door with the count a run would write now; exit with the\n"
         "                       failure number a run would end with, or 0\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Exit status: 0 after a normal run, the failure number after a failure report,\n"
         "2 when the command line cannot be carried out (nothing is touched then).\n"
         "See molven(1) for the configuration, the failures and scheduling a run.\n";
}

std::string versionText() { return "molven " MOLVEN_VERSION "\n"; }

std::string usageText() {
  return "Usage: molven [--check] [-C DIR]\n"
         "Try 'molven --help' for more information.\n";
}

}  // namespace molven
