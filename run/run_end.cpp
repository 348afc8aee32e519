/*
 * Ends a run by closing its channels, either letting a failure propagate to the caller or, once a
 * failure has ended the run, reporting each further one and returning the first one's number.
 */
#include "run/run_end.h"

#include <chrono>
#include <string_view>

namespace molven {
namespace {

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

}  // namespace

void endRun(Run& run, const Where& where) { run.channels.closeAllChannels(where); }

int reportRunFailure(Run& run, const RunFailure& failure) {
  run.writer.abandonStatement();
  run.host.writeConsole(failureReport(failure));
  // Leaves only when closeWholeChannels returns without raising, so a channel whose close failed
  // must not fail again on the next pass.
  for (;;) {
    try {
      run.channels.closeWholeChannels();
      break;
    } catch (const RunFailure& closing) {
      run.host.writeConsole(failureReport(RunFailure(closing.failure(), failure.place())));
    }
  }
  unlockBoard(run);  // the board is left as it is: a run waiting now may go on
  if (run.inputIsTerminal && run.outputIsTerminal) {
    run.host.writeConsole("\r\n");
    run.host.writeConsole(kKeyPrompt);
    run.host.pause(std::chrono::milliseconds(250));
    run.host.awaitKey();
    run.host.writeConsole("\r\n");
  }
  return failure.number();
}

}  // namespace molven
