// molven-view as a program: the built binary, run on real files, through a pipe and on a
// pseudo-terminal.

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/emulator.h"
#include "tests/support/file_bytes.h"
#include "tests/view/history_text.h"

namespace molven::view {
namespace {

using molven::testing::readFile;

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

/// A bulletin in molven's AVATAR form: a clear screen and a rule, then two lines molven writes.
constexpr char kBulletin[] =
    "\x0C\x16\x01\x10\x8F\x19\xCD\x10\r\n"
    "                      \x16\x01\x10\x8EMOLVEN V.10\x16\x01\x10\x86\xE1   "
    "\x16\x01\x10\x89@\x16\x01\x10\x8BQuillpond\r\n"
    "\x16\x01\x10\x8F            Doors have been used a total of \x16\x01\x10\x8C\x16\x02 9 "
    "\x16\x01\x10\x8F times!\r\n";
/// The same, as text.
constexpr char kBulletinText[] =
    "════════════════\n"
    "                      MOLVEN V.10ß   @Quillpond\n"
    "            Doors have been used a total of  9  times!\n";

/// What a run of the binary left.
struct Outcome {
  int status = -1;  ///< the exit status, -1 when it did not exit
  std::string out;
  std::string err;
  long peakKilobytes = 0;  ///< the most memory it held at once (its peak resident set)
};

/// In the child: sets NO_COLOR as asked (unset when empty optional) and runs the binary.
[[noreturn]] void execViewer(const std::vector<std::string>& args,
                             const std::optional<std::string>& noColor) {
  if (noColor) {
    setenv("NO_COLOR", noColor->c_str(), 1);
  } else {
    unsetenv("NO_COLOR");
  }
  std::vector<std::string> words = molven::testing::emulator();
  words.emplace_back(MOLVEN_VIEW_BINARY);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

/// The exit status of the child `pid`, once it has ended; its peak resident set, in kilobytes,
/// goes to `peakKilobytes` when given.
int waitFor(pid_t pid, long* peakKilobytes = nullptr) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (peakKilobytes != nullptr) {
    *peakKilobytes = usage.ru_maxrss;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A scratch folder holding a bulletin, and ways to run the binary on it.
class MolvenView : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "molven-view-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    bulletin_ = (dir_ / "bulletin.ava").string();
    std::ofstream(bulletin_, std::ios::binary) << kBulletin;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  /// Runs the binary in the scratch folder with stdin from `in`, stdout going to `out` (a file of
  /// its own when empty) and stderr to a file; `out` is read back only when it is that file of
  /// its own.
  Outcome runPiped(const std::vector<std::string>& args, std::filesystem::path out = {},
                   const std::filesystem::path& in = "/dev/null") const {
    const bool ownOut = out.empty();
    if (ownOut) {
      out = dir_ / "stdout";
    }
    const std::filesystem::path err = dir_ / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) {
        _exit(126);
      }
      dup2(open(in.c_str(), O_RDONLY), STDIN_FILENO);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
      execViewer(args, std::nullopt);
    }
    Outcome outcome;
    outcome.status = waitFor(pid, &outcome.peakKilobytes);
    outcome.out = ownOut ? readFile(out) : "";
    outcome.err = readFile(err);
    return outcome;
  }

  /// Runs the binary on a pseudo-terminal; its output (stdout and stderr together).
  std::string runOnTerminal(const std::vector<std::string>& args,
                            const std::optional<std::string>& noColor) const {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return {};
    }
    if (pid == 0) {
      execViewer(args, noColor);
    }
    std::string seen;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(master, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
      seen.append(buffer, static_cast<std::size_t>(got > 0 ? got : 0));
    }
    close(master);
    EXPECT_EQ(waitFor(pid), 0);
    return seen;
  }

  std::filesystem::path dir_;  ///< the scratch folder, removed after the test
  std::string bulletin_;       ///< kBulletin's file in it
};

TEST_F(MolvenView, OptionsFilesAndExitStatus) {
  const std::string missing = (dir_ / "missing.ava").string();
  const std::string folder = dir_.string();
  // A code straddling the end of the first block the program reads.
  const std::string longBulletin = (dir_ / "long.ava").string();
  std::ofstream(longBulletin, std::ios::binary)
      << std::string(65534, 'x') << "\x16\x01\x10\x8E\xDB\r\n";
  // A file whose name is an option, in the folder the binary runs in.
  std::filesystem::copy_file(bulletin_, dir_ / "--html");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    ::testing::Matcher<const std::string&> out;
    ::testing::Matcher<const std::string&> err;
    const char* stdoutTo = "";
    std::string stdinFrom = "/dev/null";
  };
  const auto help = StartsWith("Usage: molven-view [--color[=WHEN]] [--no-color] [--html] FILE\n");
  const auto usage = [](const std::string& problem) {
    return Eq("molven-view: " + problem +
              "\nUsage: molven-view [--color[=WHEN]] [--no-color] [--html] FILE\n"
              "       molven-view [--color[=WHEN]] [--no-color] --history HISTORY [--days N]\n"
              "       molven-view --html --history HISTORY [--days N] FILE\n"
              "       molven-view -h | --help | --version\n"
              "Try 'molven-view --help' for more information.\n");
  };
  const auto coloured = AllOf(StartsWith("\x1b[2J\x1b[H\x1b[0;1;37;40m"),
                              HasSubstr("\x1b[0;1;33;40mMOLVEN V.10"), EndsWith("\x1b[0m"));
  const auto page =
      AllOf(StartsWith("<!DOCTYPE html>\n"), HasSubstr("<title>bulletin.ava</title>"),
            HasSubstr("<span class=\"f14 b0\">MOLVEN V.10</span>"), EndsWith("</html>\n"));
  // clang-format off
  const Case cases[] = {
      {"help", {"--help"}, 0, help, IsEmpty()},
      {"-h", {"-h"}, 0, help, IsEmpty()},
      {"version", {"--version"}, 0, Eq("molven-view " MOLVEN_VERSION "\n"), IsEmpty()},
      {"help to a full output", {"--help"}, 1, IsEmpty(),
       Eq("molven-view: standard output: No space left on device\n"), "/dev/full"},
      {"bulletin through a pipe", {bulletin_}, 0, Eq(kBulletinText), IsEmpty()},
      {"--color=auto through a pipe", {"--color=auto", bulletin_}, 0, Eq(kBulletinText),
       IsEmpty()},
      {"--color=always through a pipe", {"--color=always", bulletin_}, 0, coloured, IsEmpty()},
      {"--color after the file", {bulletin_, "--color"}, 0, coloured, IsEmpty()},
      {"--no-color", {"--color", "--no-color", bulletin_}, 0, Eq(kBulletinText), IsEmpty()},
      {"--html", {"--html", bulletin_}, 0, page, IsEmpty()},
      {"standard input", {"-"}, 0, Eq(kBulletinText), IsEmpty(), "", bulletin_},
      {"--html of standard input", {"--html", "-"}, 0, HasSubstr("<title>Bulletin</title>"),
       IsEmpty(), "", bulletin_},
      {"a file named like an option after --", {"--", "--html"}, 0, Eq(kBulletinText),
       IsEmpty()},
      {"longer than a block", {longBulletin}, 0, Eq(std::string(65534, 'x') + "█\n"), IsEmpty()},
      {"output full", {bulletin_}, 1, IsEmpty(),
       Eq("molven-view: standard output: No space left on device\n"), "/dev/full"},
      {"unknown option", {"--colour", bulletin_}, 2, IsEmpty(),
       usage("unrecognized option '--colour'")},
      {"bad WHEN", {"--color=yes", bulletin_}, 2, IsEmpty(),
       usage("invalid argument 'yes' for '--color'; valid arguments are 'always', 'never' and "
             "'auto'")},
      {"no file", {}, 2, IsEmpty(), usage("no file given")},
      {"two files", {bulletin_, "-"}, 2, IsEmpty(), usage("more than one file given")},
      {"missing file", {missing}, 1, IsEmpty(),
       Eq("molven-view: " + missing + ": No such file or directory\n")},
      {"a directory", {folder}, 1, IsEmpty(), Eq("molven-view: " + folder + ": Is a directory\n")},
      {"standard input a directory", {"-"}, 1, IsEmpty(),
       Eq("molven-view: standard input: Is a directory\n"), "", folder},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runPiped(c.args, c.stdoutTo, c.stdinFrom);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_THAT(outcome.out, c.out);
    EXPECT_THAT(outcome.err, c.err);
  }
}

// On a terminal the bulletin comes in colour unless --color=never (or --no-color) or, when the
// command line does not say, a non-empty NO_COLOR says no.
TEST_F(MolvenView, ColourOnlyOnATerminalThatAllowsIt) {
  const auto coloured = AllOf(StartsWith("\x1b[2J\x1b[H\x1b[0;1;37;40m"),
                              HasSubstr("\x1b[0;1;33;40mMOLVEN V.10"), EndsWith("\x1b[0m"));
  const auto plain = AllOf(HasSubstr("MOLVEN V.10ß"), Not(HasSubstr("\x1b")));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> noColor;
    ::testing::Matcher<const std::string&> output;
  };
  const Case cases[] = {
      {"colour", {bulletin_}, std::nullopt, coloured},
      {"empty NO_COLOR", {bulletin_}, "", coloured},
      {"NO_COLOR set", {bulletin_}, "1", plain},
      {"--no-color", {"--no-color", bulletin_}, std::nullopt, plain},
      {"--color=never", {"--color=never", bulletin_}, std::nullopt, plain},
      {"--color=auto", {"--color=auto", bulletin_}, std::nullopt, coloured},
      {"--color=always over NO_COLOR", {"--color=always", bulletin_}, "1", coloured},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(runOnTerminal(c.args, c.noColor), c.output);
  }
}

/// A door history of three nights of two doors, a reset, a name to quote, and a torn last block.
std::string threeNights() {
  using testing::block;
  using testing::nightOf;
  return std::string(testing::kHistoryHeader) +
         block(nightOf("2026-12-23"), {{1, "One", "C1.CNT", "10"}, {2, "A, \"B\"", "C2", "7"}}) +
         block(nightOf("2026-12-24"), {{1, "One", "C1.CNT", "14"}, {2, "A, \"B\"", "C2", "1"}}) +
         block(nightOf("2026-12-25"), {{1, "One", "C1.CNT", "15"}, {2, "A, \"B\"", "C2", "3"}}) +
         nightOf("2026-12-26") + ",2,1,One,C1.CNT,99\r\n";
}

TEST_F(MolvenView, ShowsTheHistoryOrSaysWhichLineIsWrong) {
  std::ofstream(dir_ / "history.csv", std::ios::binary) << threeNights();
  std::ofstream(dir_ / "bad.csv", std::ios::binary)
      << testing::kHistoryHeader << "2026-12-23T03:00:00+01:00,1,1,One,C1.CNT,ten\r\n";
  // One: 10, 14, 15. A, "B": 7, then reset to 1, then 3. The bars' 68 columns stand for One's 5.
  // The first night is the baseline: its counts are where the uses start.
  const auto tableShown = AllOf(
      StartsWith("Door uses per day, 2026-12-23 to 2026-12-25\n"
                 "\n"
                 "       Dec\n"
                 "Door    23  24  25\n"
                 "One      0   4   1\n"
                 "A, \"B\"   0   0   2\n"
                 "Total    0   4   3\n"
                 "2026-12-23 is the baseline: the history's first run records counts, not uses\n"
                 "\n"
                 "Door   Uses\n"),
      HasSubstr("\nOne       5 █████████████████████████████████████████████████████████"
                "███████████\n"),
      HasSubstr("\nA, \"B\"    2 ███████████████████████████\n"),
      EndsWith("\nTotal     7\n\nA, \"B\": counter reset on 2026-12-24\n"), Not(HasSubstr("\x1b")));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    ::testing::Matcher<const std::string&> out;
    ::testing::Matcher<const std::string&> err;
  };
  const Case cases[] = {
      {"the table", {"--history", "history.csv"}, 0, tableShown, IsEmpty()},
      {"the last two days",
       {"--history=history.csv", "--days=2"},
       0,
       AllOf(StartsWith("Door uses per day, 2026-12-24 to 2026-12-25\n"), HasSubstr("One       5 "),
             Not(HasSubstr("baseline"))),
       IsEmpty()},
      {"in colour",
       {"--color", "--history", "history.csv"},
       0,
       AllOf(HasSubstr("One       5 \x1b[0;1;34;40m█"), HasSubstr("█\x1b[0m\n")),
       IsEmpty()},
      {"under the bulletin's page",
       {"--html", "--history", "history.csv", bulletin_},
       0,
       AllOf(HasSubstr("MOLVEN V.10</span>"), HasSubstr("</pre>\n<svg class=\"chart\""),
             HasSubstr("<title>A, &quot;B&quot;, 2026-12-25: 2</title>"),
             HasSubstr(">2026-12-23 is the baseline: the history's first run records counts, not "
                       "uses</text>"),
             EndsWith("</svg>\n</body>\n</html>\n")),
       IsEmpty()},
      {"a malformed line",
       {"--history", "bad.csv"},
       1,
       IsEmpty(),
       Eq("molven-view: bad.csv:2: the count 'ten' is not a decimal number\n")},
      {"a malformed line under a page",
       {"--html", "--history", "bad.csv", bulletin_},
       1,
       IsEmpty(),
       Eq("molven-view: bad.csv:2: the count 'ten' is not a decimal number\n")},
      {"no history",
       {"--history", "none.csv"},
       1,
       IsEmpty(),
       Eq("molven-view: none.csv: No such file or directory\n")},
      {"a directory", {"--history", "."}, 1, IsEmpty(), Eq("molven-view: .: Is a directory\n")},
      {"no whole run",
       {"--history", "/dev/null"},
       0,
       Eq("The door history holds no whole run yet.\n"),
       IsEmpty()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runPiped(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_THAT(outcome.out, c.out);
    EXPECT_THAT(outcome.err, c.err);
  }
}

// Ten years of nightly runs of a board of 255 doors take no more memory than one year: the view
// keeps the window's days, not the file.
TEST_F(MolvenView, TheHistoryTakesMemoryOfItsDaysNotOfItsLength) {
  const std::uintmax_t year = testing::writeNightlyHistory(dir_ / "year.csv", 365, 255);
  const std::uintmax_t decade = testing::writeNightlyHistory(dir_ / "decade.csv", 3650, 255);
  ASSERT_GT(decade, 9 * year);
  const Outcome short_ = runPiped({"--history", "year.csv"});
  const Outcome long_ = runPiped({"--history", "decade.csv"});
  ASSERT_EQ(short_.status, 0) << short_.err;
  ASSERT_EQ(long_.status, 0) << long_.err;
  // Both end with the same fourteen nights of the same doors, each door i used i times a night.
  const std::string lastDoor = "\nDoor number 255   255   255   255   255";
  EXPECT_NE(short_.out.find(lastDoor), std::string::npos);
  EXPECT_NE(long_.out.find(lastDoor), std::string::npos);
  EXPECT_TRUE(short_.out.starts_with("Door uses per day, 2017-12-18 to 2017-12-31\n"));
  EXPECT_TRUE(long_.out.starts_with("Door uses per day, 2026-12-16 to 2026-12-29\n"));
  EXPECT_GT(short_.peakKilobytes, 0);
  EXPECT_LE(long_.peakKilobytes, short_.peakKilobytes + 512)
      << "a year took " << short_.peakKilobytes << " kB, ten took " << long_.peakKilobytes;
}

}  // namespace
}  // namespace molven::view
