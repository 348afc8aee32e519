#include "view/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace molven::view {
namespace {

/// A command line and what it parses to.
struct Case {
  std::vector<std::string_view> arguments;
  Action action;
  ColourWhen colour = ColourWhen::Auto;
  bool html = false;
  std::string path = {};
  std::string problem = {};
};

TEST(CommandLine, ParsesTheGnuWay) {
  const Case cases[] = {
      {{"doors.avt"}, Action::View, ColourWhen::Auto, false, "doors.avt"},
      {{"-"}, Action::View, ColourWhen::Auto, false, "-"},
      {{"--color", "doors.avt"}, Action::View, ColourWhen::Always, false, "doors.avt"},
      {{"--color=always", "d"}, Action::View, ColourWhen::Always, false, "d"},
      {{"--color=never", "d"}, Action::View, ColourWhen::Never, false, "d"},
      {{"--color=always", "--color=auto", "d"}, Action::View, ColourWhen::Auto, false, "d"},
      {{"--color=always", "--no-color", "d"}, Action::View, ColourWhen::Never, false, "d"},
      {{"--no-color", "--color", "d"}, Action::View, ColourWhen::Always, false, "d"},
      {{"--col=never", "d"}, Action::View, ColourWhen::Never, false, "d"},  // a prefix
      // Options after the file, and the file "--html" after "--".
      {{"d", "--html"}, Action::View, ColourWhen::Auto, true, "d"},
      {{"--", "--html"}, Action::View, ColourWhen::Auto, false, "--html"},
      {{"--html", "--", "-"}, Action::View, ColourWhen::Auto, true, "-"},
      // --help and --version need no file and win over a view, --help over --version.
      {{"--version", "--help"}, Action::Help},
      {{"d", "--version"}, Action::Version},
      {{"--help", "d", "e"}, Action::Help},
      {{}, Action::UsageError, ColourWhen::Auto, false, "", "no file given"},
      {{"d", "e"}, Action::UsageError, ColourWhen::Auto, false, "", "more than one file given"},
      {{"--colour", "d"}, Action::UsageError, ColourWhen::Auto, false, "",
       "unrecognized option '--colour'"},
      {{"-x", "d"}, Action::UsageError, ColourWhen::Auto, false, "", "invalid option -- 'x'"},
      {{"--h", "d"}, Action::UsageError, ColourWhen::Auto, false, "",
       "option '--h' is ambiguous"},
      {{"--html=yes", "d"}, Action::UsageError, ColourWhen::Auto, false, "",
       "option '--html' doesn't allow an argument"},
      {{"--color=sometimes", "d"}, Action::UsageError, ColourWhen::Auto, false, "",
       "invalid argument 'sometimes' for '--color'; valid arguments are 'always', 'never' and "
       "'auto'"},
      {{"--color=", "d"}, Action::UsageError, ColourWhen::Auto, false, "",
       "invalid argument '' for '--color'; valid arguments are 'always', 'never' and 'auto'"},
      // A bad option is refused wherever it stands.
      {{"--help", "--bogus"}, Action::UsageError, ColourWhen::Auto, false, "",
       "unrecognized option '--bogus'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view argument : c.arguments) {
      shown += " '" + std::string(argument) + "'";
    }
    SCOPED_TRACE(shown);
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.problem, c.problem);
    if (c.action == Action::View) {
      EXPECT_EQ(line.colour, c.colour);
      EXPECT_EQ(line.html, c.html);
      EXPECT_EQ(line.path, c.path);
    }
  }
}

}  // namespace
}  // namespace molven::view
