/*
 * Drives parseCommandLine with tables of argument lists, none of which holds a program name, and
 * compares the returned CommandLine with the expected fields. The tests are split by outcome: a
 * view of a file, a view of a history, help or version, and a usage error with its exact wording.
 * Arguments are string_views onto literals, so they stay valid for as long as the result is
 * examined. The failure messages quote the arguments of the case, since the cases have no names.
 */
#include "view/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace molven::view {
namespace {

/// The arguments, quoted, for a failure message.
std::string shown(const std::vector<std::string_view>& arguments) {
  // Quotes each argument separately, with a space before it, so that an empty argument or one with
  // a space in it can still be told apart: {"--days", "7"} gives " '--days' '7'". An empty list
  // gives an empty text.
  std::string text;
  for (std::string_view argument : arguments) {
    // The view is copied into a std::string because a literal and a string_view cannot be joined
    // with +.
    text += " '" + std::string(argument) + "'";
  }
  return text;
}

TEST(CommandLine, ViewsOneFileWithTheOptionsInAnyOrder) {
  struct Case {
    std::vector<std::string_view> arguments;
    ColourWhen colour;
    bool html;
    std::string path;
  };
  // "--color" without "=" means Always and does not take the next argument as its value, so in
  // {"--color", "d"} the "d" is still the path. A lone "-" is a path, not an option.
  const Case cases[] = {
      {{"doors.avt"}, ColourWhen::Auto, false, "doors.avt"},
      {{"-"}, ColourWhen::Auto, false, "-"},
      {{"--color", "d"}, ColourWhen::Always, false, "d"},
      {{"--color=always", "d"}, ColourWhen::Always, false, "d"},
      {{"--color=never", "d"}, ColourWhen::Never, false, "d"},
      {{"--col=never", "d"}, ColourWhen::Never, false, "d"},  // an unambiguous prefix
      // The last colour option counts.
      {{"--color=always", "--color=auto", "d"}, ColourWhen::Auto, false, "d"},
      {{"--color=always", "--no-color", "d"}, ColourWhen::Never, false, "d"},
      {{"--no-color", "--color", "d"}, ColourWhen::Always, false, "d"},
      // Options after the file; after "--" every argument is a file.
      {{"d", "--html"}, ColourWhen::Auto, true, "d"},
      {{"--", "--html"}, ColourWhen::Auto, false, "--html"},
      {{"--html", "--", "-"}, ColourWhen::Auto, true, "-"},
  };
  for (const Case& c : cases) {
    // The trace lasts until the end of this iteration, so it is attached to each of the four
    // expectations below.
    SCOPED_TRACE(shown(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, Action::View);
    EXPECT_EQ(line.colour, c.colour);
    EXPECT_EQ(line.html, c.html);
    EXPECT_EQ(line.path, c.path);
  }
}

TEST(CommandLine, ShowsTheHistoryAloneOrUnderTheBulletinsPage) {
  struct Case {
    std::vector<std::string_view> arguments;
    bool html;
    std::string path;
    std::string history;
    // 14 is expected wherever the arguments have no days option.
    int days;
  };
  // 1 and 3660 are the two ends of the accepted range. "--hi" is long enough to mean "--history",
  // whereas the shorter "--h" is refused as ambiguous in the usage error cases. Without "--html"
  // the path stays empty.
  const Case cases[] = {
      {{"--history", "h.csv"}, false, "", "h.csv", 14},
      {{"--history=h.csv", "--days=30"}, false, "", "h.csv", 30},
      {{"--days", "1", "--hi", "h.csv"}, false, "", "h.csv", 1},
      {{"--history", "h.csv", "--days", "3660"}, false, "", "h.csv", 3660},
      {{"d", "--html", "--history", "h.csv"}, true, "d", "h.csv", 14},
      {{"--html", "--history=h.csv", "--d=7", "-"}, true, "-", "h.csv", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, Action::View);
    EXPECT_EQ(line.html, c.html);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.history, c.history);
    EXPECT_EQ(line.days, c.days);
  }
}

// --help and --version need no file and win over a view, --help over --version.
TEST(CommandLine, HelpAndVersionWinOverAView) {
  struct Case {
    std::vector<std::string_view> arguments;
    Action action;
  };
  // {"--help", "d", "e"} has two files, which is a usage error without the help option, so help
  // must be decided before the files are counted.
  const Case cases[] = {
      {{"--version", "--help"}, Action::Help},  {{"d", "--version"}, Action::Version},
      {{"--help", "d", "e"}, Action::Help},     {{"-h"}, Action::Help},
      {{"d", "-h", "--version"}, Action::Help},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseCommandLine(c.arguments).action, c.action) << shown(c.arguments);
  }
}

TEST(CommandLine, RefusesBadUsageSayingWhy) {
  // Both tails start with the quote that closes the rejected value; the case supplies the text up
  // to it. "invalid argument '0" + badDays thus reads "invalid argument '0' for '--days'; ...",
  // and an empty value leaves two quotes side by side.
  const std::string badDays = "' for '--days'; a whole number of days from 1 to 3660";
  const std::string badWhen = "' for '--color'; valid arguments are 'always', 'never' and 'auto'";
  struct Case {
    std::vector<std::string_view> arguments;
    std::string problem;
  };
  // In {"--html", "--history", "h.csv"} the history's own file does not count as the page's file,
  // hence "no file given". "+7" and "7x" show that the whole value must be digits, with no sign
  // and nothing after them.
  const Case cases[] = {
      {{}, "no file given"},
      {{"d", "e"}, "more than one file given"},
      {{"--colour", "d"}, "unrecognized option '--colour'"},
      {{"-x", "d"}, "invalid option -- 'x'"},
      {{"--h", "d"}, "option '--h' is ambiguous"},
      {{"--html=yes", "d"}, "option '--html' doesn't allow an argument"},
      {{"--color=sometimes", "d"}, "invalid argument 'sometimes" + badWhen},
      {{"--color=", "d"}, "invalid argument '" + badWhen},
      {{"--help", "--bogus"}, "unrecognized option '--bogus'"},  // wherever it stands
      {{"--history"}, "option '--history' requires an argument"},
      {{"--history", "h.csv", "d"}, "the history's terminal view takes no file"},
      {{"--html", "--history", "h.csv"}, "no file given"},
      {{"--html", "--history", "h.csv", "d", "e"}, "more than one file given"},
      {{"--days", "7", "d"}, "option '--days' needs '--history'"},
      {{"--history", "h", "--days", "0"}, "invalid argument '0" + badDays},
      {{"--history", "h", "--days", "3661"}, "invalid argument '3661" + badDays},
      {{"--history", "h", "--days", "+7"}, "invalid argument '+7" + badDays},
      {{"--history", "h", "--days", "7x"}, "invalid argument '7x" + badDays},
      {{"--history", "h", "--days="}, "invalid argument '" + badDays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, Action::UsageError);
    // The message is compared in full, so rewording a problem in the parser means changing it here
    // too.
    EXPECT_EQ(line.problem, c.problem);
  }
}

}  // namespace
}  // namespace molven::view
