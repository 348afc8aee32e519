// The harness itself, proved on ordinary commands standing in for the binary, and on the binary
// under test only where a run must wait for a key.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "e2e/board.h"

namespace molven::e2e {
namespace {

/// Sets (or, given no value, unsets) one environment variable while it lives.
class VariableIs {
 public:
  // The old value is copied into `saved_` before `set` runs, because the pointer `getenv` returns
  // may no longer be valid once the variable changes.
  VariableIs(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* was = std::getenv(name)) saved_ = was;
    set(value);
  }
  // An empty `saved_` means the variable did not exist before, so it is unset again rather than
  // left as an empty string.
  ~VariableIs() { set(saved_); }
  // A copy would restore the variable a second time, at the end of its own life.
  VariableIs(const VariableIs&) = delete;
  VariableIs& operator=(const VariableIs&) = delete;

 private:
  // An empty string and no value differ here: the first leaves the variable present but empty, the
  // second removes it.
  void set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

  // Only the pointer is kept, so the name must outlive the object; the callers here pass string
  // literals.
  const char* name_;
  std::optional<std::string> saved_;
};

/// Names `command` as the binary under test while it lives. The command is one of the build
/// machine's own, which runs without the emulator a cross build's binary needs.
class BinaryIs {
 public:
  explicit BinaryIs(const std::string& command)
      : binary_("MOLVEN_BINARY", command), emulator_("MOLVEN_EMULATOR", std::nullopt) {}

 private:
  VariableIs binary_;
  VariableIs emulator_;
};

// The path is copied to `root` outside the inner scope, so that it can still be checked after the
// board is destroyed.
TEST(Board, KeepsFilesByteForByteAndVanishesAfterwards) {
  std::string root;
  {
    Board board;
    root = board.path();
    struct stat status {};
    // Fatal on failure, since the mode check below would otherwise read a `status` that was never
    // filled in.
    ASSERT_EQ(::stat(root.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);

    // The length is given because the text holds a NUL: without it the string would end after "a".
    // The carriage return, 0xFF and 0x1A would show up any text translation on the way to disk or
    // back.
    const std::string bytes("a\0b\r\n\xFF\x1A\n", 8);
    board.write("deep/er/counter.cnt", bytes);
    board.write("molven.cfg", "x");
    // The second write must replace the first: the snapshot below expects "shorter" alone, not
    // "xshorter".
    board.write("molven.cfg", "shorter");
    EXPECT_EQ(board.read("deep/er/counter.cnt"), bytes);
    EXPECT_EQ(board.path("molven.cfg"), root + "/molven.cfg");
    EXPECT_TRUE(board.exists("deep/er"));
    EXPECT_FALSE(board.exists("missing"));
    EXPECT_THROW(board.read("missing"), std::runtime_error);
    // Only files are listed, by their path below the board and in sorted order; the directories
    // "deep" and "deep/er" do not appear.
    EXPECT_EQ(board.files(), (std::vector<std::string>{"deep/er/counter.cnt", "molven.cfg"}));
    EXPECT_EQ(board.snapshot(), (std::map<std::string, std::string>{{"deep/er/counter.cnt", bytes},
                                                                    {"molven.cfg", "shorter"}}));
  }
  EXPECT_NE(::access(root.c_str(), F_OK), 0);
}

TEST(Texts, CrlfEndsEveryLine) {
  EXPECT_EQ(crlf({}), "");
  EXPECT_EQ(crlf({"a", "", "b c"}), "a\r\n\r\nb c\r\n");
}

TEST(Texts, FailureReportsAreRecognisedOnlyInTheirExactForm) {
  struct Case {
    std::string out;
    bool isReport;
  };
  // Each rejected text departs from the accepted one in a single detail: lower-case hex digits,
  // one space fewer before "at", a three-digit segment, a dash for the colon, no leading line
  // break, a bare newline at the end, an extra line break, or another message.
  const std::vector<Case> cases = {
      {"\r\nFile not found in module QX7      at address 1A2B:00C4\r\n", true},
      {"\r\nFile not found in module QX7      at address 1a2b:00c4\r\n", false},
      {"\r\nFile not found in module QX7     at address 1A2B:00C4\r\n", false},
      {"\r\nFile not found in module QX7      at address 1A2:00C4\r\n", false},
      {"\r\nFile not found in module QX7      at address 1A2B-00C4\r\n", false},
      {"File not found in module QX7      at address 1A2B:00C4\r\n", false},
      {"\r\nFile not found in module QX7      at address 1A2B:00C4\n", false},
      {"\r\nFile not found in module QX7      at address 1A2B:00C4\r\n\r\n", false},
      {"\r\nPath not found in module QX7      at address 1A2B:00C4\r\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isFailureReport(c.out, "File not found"), c.isReport) << c.out;
}

TEST(Texts, WithoutAddressMasksEveryWellFormedPlace) {
  EXPECT_EQ(withoutAddress(" 1 \r\nDisk full in module QX7      at address 0000:FFFF\r\n"
                           "\r\nDisk full in module QX7      at address 12AB:3C4D\r\n"),
            " 1 \r\nDisk full in module QX7      at address ####:####\r\n"
            "\r\nDisk full in module QX7      at address ####:####\r\n");
  // Neither place is masked: the first has lower-case digits, the second only three digits after
  // the colon.
  EXPECT_EQ(withoutAddress("at address 12ab:3C4D at address 12AB:3C4"),
            "at address 12ab:3C4D at address 12AB:3C4");
}

TEST(BoardRun, CapturesBothStreamsAndTheStatusInTheBoard) {
  Board board;
  // Standard output gets 200000 bytes, then standard error some 3000 messages, then standard
  // output 200000 more. Each part exceeds the 64 KiB a Linux pipe holds by default, so reading one
  // pipe to its end before the other would leave `cat` blocked.
  const std::string big(200000, 'n');
  board.write("big", big);
  RunOptions flood{.wrapper = {"cat", "big"}};
  for (int i = 0; i < 3000; ++i) flood.wrapper.push_back("missing" + std::to_string(i));
  flood.wrapper.push_back("big");

  struct Case {
    std::string binary;
    RunOptions options;
    std::string out;
    std::string errHas;
    int status;
  };
  // The binary's path follows the wrapper's words, so the second case runs `ls missing /dev/null`,
  // which lists one name, complains of the other and exits with 2. In the flood, /dev/null is a
  // last, empty input to `cat`.
  const std::vector<Case> cases = {
      {"/usr/bin/pwd", {}, board.path() + "\n", "", 0},
      {"/dev/null", {.wrapper = {"/usr/bin/ls", "missing"}}, "/dev/null\n", "missing", 2},
      {"/dev/null", flood, big + big, "missing2999: ", 1},
  };
  for (const Case& c : cases) {
    const BinaryIs standIn(c.binary);
    const RunResult result = board.run(c.options);
    EXPECT_EQ(result.out, c.out) << c.binary;
    EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
    // Searching for an empty `errHas` always succeeds, so this check is what demands a silent
    // standard error in the first case.
    EXPECT_EQ(result.err.empty(), c.errHas.empty()) << result.err;
    EXPECT_EQ(result.status, c.status) << c.binary;
  }
}

TEST(BoardRun, AddsAndReplacesEnvironmentVariables) {
  Board board;
  const BinaryIs standIn("/usr/bin/env");
  const RunResult result = board.run({.env = {{"HOME", "/board/home"}, {"MOLVEN_PROBE", "1"}}});
  // The added newline lets a variable on the first line match the same "\nNAME=" pattern as the
  // others.
  const std::string lines = "\n" + result.out;
  EXPECT_NE(lines.find("\nMOLVEN_PROBE=1\n"), std::string::npos) << result.out;
  EXPECT_NE(lines.find("\nHOME=/board/home\n"), std::string::npos) << result.out;
  // The first and last match coincide only if HOME is listed once, so the new value replaced the
  // inherited one.
  EXPECT_EQ(lines.find("\nHOME="), lines.rfind("\nHOME=")) << result.out;
}

TEST(BoardRun, RunsAsAnUnprivilegedUserWithNoOtherGroups) {
  Board board;
  const BinaryIs standIn("/usr/bin/id");
  const RunResult result = board.run({.asUser = true});
  // A skip raised inside `run` does not leave this function by itself, and the result would then
  // say nothing about the user.
  if (::testing::Test::IsSkipped()) return;
  const passwd* nobody = ::getpwnam("nobody");
  // Started by root, the run is expected to be "nobody"; started by anyone else, it keeps the
  // caller's own ids.
  const uid_t uid = ::geteuid() == 0 ? nobody->pw_uid : ::geteuid();
  const gid_t gid = ::geteuid() == 0 ? nobody->pw_gid : ::getegid();
  EXPECT_EQ(result.out.rfind("uid=" + std::to_string(uid) + "(", 0), 0u) << result.out;
  // The groups are checked only under root. `id` separates groups with commas, so an output
  // without one shows a single group.
  if (::geteuid() == 0) {
    EXPECT_NE(result.out.find(" groups=" + std::to_string(gid) + "("), std::string::npos);
    EXPECT_EQ(result.out.find(','), std::string::npos) << result.out;
  }
}

TEST(BoardRun, RunsAsARealUserWithItsOwnGroups) {
  if (!canMakeUsers()) GTEST_SKIP() << "only root can make the board's users and run as them";
  Board board;
  const BinaryIs standIn("/usr/bin/id");
  const RealUser& door = boardUsers().door1;
  const RunResult result = board.run({.user = door, .args = {"-G"}});
  const RunResult name = board.run({.user = door, .args = {"-un"}});
  EXPECT_EQ(name.out, "molven-door1\n");
  // `id -G` prints the user's own group first, then the shared group of the doors.
  EXPECT_EQ(result.out,
            std::to_string(door.gid) + " " + std::to_string(boardUsers().doorsGroup) + "\n");
}

TEST(BoardRun, FileSizeLimitFailsTheWriteInsteadOfEndingTheRun) {
  Board board;
  board.write("big", std::string(5000, 'x'));
  // The path serves as the target of `cp big <board>/copy`; it is never executed and need not
  // exist yet.
  const BinaryIs standIn(board.path("copy"));
  const RunResult result = board.run({.fileSizeLimit = 1000, .wrapper = {"cp", "big"}});
  // A status of 1 is `cp` reporting the failed write itself; death by the limit's signal, SIGXFSZ,
  // would give another status. The first 1000 of the 5000 bytes stay in the copy.
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(board.read("copy").size(), 1000u);
}

TEST(BoardRun, KillsARunPastItsTimeoutAndFailsTheTest) {
  Board board;
  const BinaryIs standIn("/dev/null");
  RunResult result;
  // `tail -f /dev/null` never ends by itself, so only the timeout can stop it. The macro takes up
  // the failure that `run` reports and fails this test if there is none.
  EXPECT_NONFATAL_FAILURE(
      result = board.run({.wrapper = {"tail", "-f"}, .timeout = std::chrono::milliseconds(300)}),
      "was killed");
  // SIGKILL is 9, so the status is 137, as a shell would report it.
  EXPECT_EQ(result.status, 128 + SIGKILL);
}

TEST(BoardRun, ThrowsSayingWhyTheBinaryCannotBeRun) {
  Board board;
  // The empty command sets MOLVEN_BINARY to an empty string, which must be reported just like an
  // unset one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {board.path("absent"), "could not execute (" + board.path("absent") + ")"},
      {"", "MOLVEN_BINARY is not set"},
  };
  for (const auto& [command, reason] : cases) {
    const BinaryIs standIn(command);
    try {
      board.run();
      ADD_FAILURE() << "no exception for \"" << command << "\"";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
}

TEST(BoardTerminal, GivesTheRunATerminalOf80ColumnsWithoutOutputTranslation) {
  Board board;
  struct Case {
    std::string binary;
    RunOptions options;
    std::vector<std::string> outHas;
  };
  // The second case becomes `stty -a -F /dev/tty`. The minus in "-opost" means that output
  // processing is off, so a newline is not turned into a carriage return and newline.
  const std::vector<Case> cases = {
      {"/usr/bin/tty", {}, {"/dev/pts/"}},
      {"/dev/tty", {.wrapper = {"stty", "-a", "-F"}}, {"rows 25; columns 80;", "\n-opost "}},
  };
  for (const Case& c : cases) {
    const BinaryIs standIn(c.binary);
    const RunResult result = board.runInTerminal("", "", c.options);
    EXPECT_EQ(result.status, 0) << result.out;
    for (const std::string& text : c.outHas) {
      EXPECT_NE(result.out.find(text), std::string::npos) << result.out;
    }
  }
}

TEST(BoardTerminal, TypesAtOnceWhenNoPromptIsAwaited) {
  Board board;
  const BinaryIs standIn("/dev/stdin");
  // "a" is typed ahead and "b\n" follows at once, as the awaited prompt is empty. The newline
  // completes the line, and `head` takes its first two bytes, "ab".
  const RunResult result = board.runInTerminal("b\n", "", {.wrapper = {"head", "-c", "2"}}, "a");
  EXPECT_EQ(result.out, "ab\nab");  // the terminal's echo, then what head read
  EXPECT_EQ(result.status, 0);
}

// The binary under test: a board without molven.cfg fails, and at a terminal waits for a key.
TEST(BoardTerminal, TypesTheKeyOnlyOnceTheProgramWaitsForIt) {
  Board board;
  // The typed-ahead keys must not end the wait (the harness fails a run that ends before "z" is
  // typed). Whether their echo shows depends on when the terminal processed them: the run's
  // discarding of waiting keys may come first on a loaded machine, and on a loaded machine the
  // echo may even come after the prompt: it is taken out wherever it shows, never asserted.
  const RunResult result = board.runInTerminal("z", "Hit any key to return to system", {}, "early");
  // The awaited key itself must not be echoed.
  EXPECT_EQ(result.out.find('z'), std::string::npos) << result.out;
  std::string shown = result.out;
  // 5 is the length of "early".
  if (const std::size_t echo = shown.find("early"); echo != std::string::npos) shown.erase(echo, 5);
  EXPECT_TRUE(
      withoutAddress(shown).ends_with("File not found in module QX7      at address ####:####\r\n"
                                      "\r\nHit any key to return to system\r\n"))
      << result.out;
}

}  // namespace
}  // namespace molven::e2e
