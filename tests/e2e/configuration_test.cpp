// The configuration and the failure exit, on the real binary.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/board.h"

namespace molven::e2e {
namespace {

const std::string kHead = crlf({"Main Board", "doors.avt", "doors.txt"});

TEST(Configuration, FieldsMayShareLinesAndPairsMaySpanThem) {
  Board board;
  board.write("molven.cfg", crlf({"Main Board,doors.avt,doors.txt,  2  ", "Door One",
                                  "one.cnt,Door Two", "two.cnt"}));
  board.write("one.cnt", "1\r\n");
  board.write("two.cnt", "2\r\n");
  const RunResult result = board.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(board.read("one.cnt"), "1\r\n");
  EXPECT_EQ(board.read("two.cnt"), "2\r\n");
}

TEST(Configuration, AFractionalDoorCountHandlesDoorsUpToItsWholePart) {
  for (const auto& [count, doors] :
       std::vector<std::pair<const char*, int>>{{"2.5", 2}, {"2.7", 2}, {"1.5", 1}}) {
    Board board;
    board.write("molven.cfg", kHead + crlf({count, "Door One,one.cnt", "Door Two,two.cnt"}));
    board.write("one.cnt", "1\r\n1\r\n");
    board.write("two.cnt", "5\r\n5\r\n");
    const RunResult result = board.run();
    EXPECT_EQ(result.status, 0) << count << ": " << result.out;
    EXPECT_EQ(board.read("one.cnt"), doors >= 1 ? "2\r\n" : "1\r\n1\r\n") << count;
    EXPECT_EQ(board.read("two.cnt"), doors >= 2 ? "10\r\n" : "5\r\n5\r\n") << count;
    const std::string plain = board.read("doors.txt");
    EXPECT_EQ(plain.find("Door Two") != std::string::npos, doors >= 2) << count;
  }
}

TEST(FailureExit, PromptsAtATerminalAndOneKeyEndsTheRun) {
  Board board;
  const RunResult result = board.runInTerminal("x", "Hit any key to return to system");
  EXPECT_EQ(result.status, 53);
  const std::string report = withoutAddress(result.out);
  EXPECT_NE(report.find("File not found in module QX7      at address ####:####"),
            std::string::npos)
      << report;
  const auto prompt = report.find("Hit any key to return to system");
  ASSERT_NE(prompt, std::string::npos) << report;
  EXPECT_GT(prompt, report.find("File not found")) << "the prompt follows the report";
  EXPECT_EQ(report.find('x'), std::string::npos) << "the key is not echoed";
}

/// The settings the wrapper shell printed after `marker` ("before=" or "after="): up to the end
/// of that line; empty when the shell printed none.
std::string printedSettings(const std::string& out, std::string_view marker) {
  const std::size_t at = out.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t start = at + marker.size();
  return out.substr(start, out.find_first_of("\r\n", start) - start);
}

/// The terminal settings a run at the prompt leaves: a key Ctrl-C gives (read as a key, as any
/// other) or an ending signal from elsewhere (which ends the run by it) leave the terminal as it
/// was before the run. The run is wrapped in a shell that prints `stty -g` before and after it,
/// each on a line of its own after a marker, whatever the run or the shell left on the line before;
/// for the signal the shell itself waits until the run has turned echo off, then sends it.
TEST(FailureExit, TheTerminalIsLeftAsItWasWhateverEndsThePrompt) {
  constexpr std::string_view kPrompt = "Hit any key to return to system";
  constexpr std::string_view kBefore = "printf 'before=%s\\n' \"$(stty -g)\"; ";
  constexpr std::string_view kAfter = "printf '\\nafter=%s\\n' \"$(stty -g)\"; exit $s";
  struct Ending {
    const char* what;
    const char* key;
    std::string_view prompt;  ///< after which the key is typed; none: at once
    std::string run;          ///< the shell's commands that make the run and set s to its status
    int status;
  };
  const std::vector<Ending> endings = {{"Ctrl-C", "\x03", kPrompt, "\"$@\"; s=$?; ", 53},
                                       {"SIGTERM", "", "",
                                        "exec 3<&0; \"$@\" <&3 3<&- & run=$!; "
                                        "until stty -a | grep -q -- '-echo '; do sleep 0.01; done; "
                                        "kill -TERM $run; wait $run; s=$?; ",
                                        128 + 15}};
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    Board board;
    const std::string script = std::string(kBefore) + ending.run + std::string(kAfter);
    const RunResult result =
        board.runInTerminal(ending.key, ending.prompt, {.wrapper = {"sh", "-c", script, "sh"}});
    EXPECT_EQ(result.status, ending.status) << result.out;
    EXPECT_NE(result.out.find(kPrompt), std::string::npos) << result.out;
    const std::string before = printedSettings(result.out, "before=");
    EXPECT_FALSE(before.empty()) << result.out;
    EXPECT_EQ(printedSettings(result.out, "\nafter="), before) << result.out;
  }
}

TEST(FailureExit, NoPromptAndNoWaitWhenRedirected) {
  Board board;
  const RunResult result = board.run();  // stdin is /dev/null, stdout a pipe
  EXPECT_EQ(result.out.find("Hit any key"), std::string::npos);
  EXPECT_EQ(result.status, 53);
}

}  // namespace
}  // namespace molven::e2e
