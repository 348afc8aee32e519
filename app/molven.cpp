#include "app/molven.h"

#include "run/configuration_trust.h"
#include "run/distinct_files.h"
#include "run/run_end.h"

#include "board/channel_plan.h"
#include "bulletins/avatar_bulletin.h"
#include "bulletins/plain_bulletin.h"
#include "core/table.h"
#include "counters/consolidate.h"
#include "history/history_text.h"
#include "numbers/numeric_value.h"
#include "textfiles/field_reader.h"

namespace molven {

void readConfiguration(Run& run, Configuration& configuration, DoorTable& doors) {
  constexpr std::int16_t kChannel = ChannelPlan::kConfiguration;
  ChannelTable& channels = run.channels;
  configuration.boardName = readTextField(channels, kChannel);
  configuration.avatarBulletinPath = readTextField(channels, kChannel);
  configuration.plainBulletinPath = readTextField(channels, kChannel);
  const Text doorCountText = readTextField(channels, kChannel);

  const NumericValue doorCount = numericValue(doorCountText);
  const std::int16_t upperBound = toInt16(doorCount);
  sizeTable(doors.entries, upperBound);
  configuration.doorCount = storeCount(doorCount);

  for (int door = 1; !atEndOfFile(channels, kChannel); ++door) {
    Text name = readTextField(channels, kChannel);
    Text path = readTextField(channels, kChannel);
    if (door > upperBound) raiseRunFailure(Failure::SubscriptOutOfRange, Where::current());
    doors.entry(door).name = std::move(name);
    doors.entry(door).path = std::move(path);
  }
  channels.closeChannel(kChannel);
}

void runMolven(Run& run, Configuration& configuration, DoorTable& doors, HistoryUse& history) {
  openConfiguration(run, kConfigurationFile, ChannelPlan::kConfiguration);
  lockBoard(run, kConfigurationFile);
  readConfiguration(run, configuration, doors);
  refuseSharedFiles(run, configuration, doors);
  std::optional<HistoryFile> historyFile;
  if (history.path) {
    configuration.progress = {Stage::HistoryFile, 0};
    historyFile.emplace(run, configuration, doors, history);
  }
  consolidateCounters(run, configuration, doors);
  configuration.progress = {Stage::PlainBulletin, 0};
  writePlainBulletin(run, configuration, doors);
  configuration.progress = {Stage::AvatarBulletin, 0};
  writeAvatarBulletin(run, configuration, doors);
  configuration.progress = {Stage::End, 0};
  endRun(run);
  configuration.progress = {Stage::History, 0};
  if (historyFile) historyFile->append(historyBlock(run.host.now(), configuration, doors));
  unlockBoard(run);
}

int runBoard(host::Host& host, HistoryUse history) {
  Configuration configuration;
  DoorTable doors;
  return runAndReport(host, configuration, doors, history, reportRunFailure);
}

}  // namespace molven
