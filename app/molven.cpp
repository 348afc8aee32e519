/*
 * Sets the order of a run and the data it works on. Each stage takes what the earlier ones left in
 * the configuration and the door table, and a failure thrown in one skips those after it.
 */
#include "app/molven.h"

#include "run/configuration_trust.h"
#include "run/distinct_files.h"
#include "run/run_end.h"

#include "board/channel_plan.h"
#include "bulletins/avatar_bulletin.h"
#include "bulletins/plain_bulletin.h"
#include "counters/consolidate.h"
#include "history/history_text.h"

namespace molven {

void runMolven(Run& run, Configuration& configuration, DoorTable& doors, HistoryUse& history) {
  Progress& progress = configuration.progress;
  inStep(progress, Stage::Configuration, [&] {
    openConfiguration(run, kConfigurationFile, ChannelPlan::kConfiguration);
    // Locked before the reading, so the configuration is read under the run lock.
    lockBoard(run, kConfigurationFile);
    readConfiguration(run.channels, configuration, doors);
  });
  refuseSharedFiles(run, configuration, doors);
  // Opened ahead of the counters, so a history that can't be opened ends the run before they are
  // consolidated; kept in this scope for the append at the end.
  std::optional<HistoryFile> historyFile;
  if (history.path) {
    inStep(progress, Stage::HistoryFile,
           [&] { historyFile.emplace(run, configuration, doors, history); });
  }
  consolidateCounters(run, configuration, doors);
  inStep(progress, Stage::PlainBulletin, [&] { writePlainBulletin(run, configuration, doors); });
  inStep(progress, Stage::AvatarBulletin, [&] { writeAvatarBulletin(run, configuration, doors); });
  inStep(progress, Stage::End, [&] { endRun(run); });
  inStep(progress, Stage::History, [&] {
    // The append comes before the unlocking, so the run lock still covers it.
    if (historyFile) historyFile->append(historyBlock(run.host.now(), configuration, doors));
    unlockBoard(run);
  });
}

int runBoard(host::Host& host, HistoryUse history) {
  Configuration configuration;
  DoorTable doors;
  return runAndReport(host, configuration, doors, history, reportRunFailure);
}

}  // namespace molven
