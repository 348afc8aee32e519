#include "textio/run.h"

namespace molven {
namespace {

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

void writeToConsole(host::Host& host, std::string_view bytes) {
  host.writeConsole(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

Run::Run(host::Host& runHost)
    : host(runHost),
      channels(runHost),
      writer(channels, runHost),
      inputIsTerminal(runHost.isTerminal(host::Stream::Input)),
      outputIsTerminal(runHost.isTerminal(host::Stream::Output)) {}

void endRun(Run& run, const Where& where) { run.channels.closeAllChannels(where); }

int reportRunFailure(Run& run, const RunFailure& failure) {
  run.writer.abandonStatement();
  writeToConsole(run.host, failureReport(failure));
  for (;;) {
    try {
      run.channels.closeAllChannels();
      break;
    } catch (const RunFailure& closing) {
      writeToConsole(run.host, failureReport(RunFailure(closing.failure(), failure.place())));
    }
  }
  if (run.inputIsTerminal && run.outputIsTerminal) {
    writeToConsole(run.host, "\r\n");
    writeToConsole(run.host, kKeyPrompt);
    run.host.pause(std::chrono::milliseconds(250));
    run.host.awaitKey();
    writeToConsole(run.host, "\r\n");
  }
  return failure.number();
}

}  // namespace molven
