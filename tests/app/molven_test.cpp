#include "app/molven.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/crash_board.h"

namespace molven {
namespace {

using testing::crashBoard;
using testing::FakeHost;
using testing::Operation;

/// The host calls of a whole run of the crash board that keeps the history "doors.hst".
int callsOfARun() {
  FakeHost host = crashBoard();
  int calls = 0;
  host.fault = [&calls](Operation, const std::string&) {
    ++calls;
    return host::Refusal::None;
  };
  Configuration configuration;
  DoorTable doors;
  HistoryUse history{Text("doors.hst")};
  EXPECT_EQ(
      runAndReport(host, configuration, doors, history,
                   [](const molven::Run&, const RunFailure& failure) { return failure.number(); }),
      0);
  return calls;
}

// A run refused every host call from each call on in turn fails within the step of the phase
// it stopped in: a phase that entered none would leave --check naming the step before it.
TEST(RunMolven, EveryFailureFallsWithinTheStepOfItsPhase) {
  const int calls = callsOfARun();
  std::set<Stage> stopped;
  for (int stop = 0; stop < calls; ++stop) {
    FakeHost host = crashBoard();
    int call = 0;
    host.fault = [&call, stop](Operation, const std::string&) {
      return call++ >= stop ? host::Refusal::DeviceError : host::Refusal::None;
    };
    Configuration configuration;
    DoorTable doors;
    HistoryUse history{Text("doors.hst")};
    const int status = runAndReport(host, configuration, doors, history,
                                    [](const molven::Run&, const RunFailure&) { return 1; });
    if (status == 0) continue;
    EXPECT_TRUE(configuration.progress.inStep()) << "stopped from call " << stop;
    stopped.insert(configuration.progress.stage());
  }
  EXPECT_EQ(stopped, (std::set<Stage>{Stage::Configuration, Stage::HistoryFile, Stage::Counter,
                                      Stage::PlainBulletin, Stage::AvatarBulletin, Stage::End,
                                      Stage::History}));
}

}  // namespace
}  // namespace molven
