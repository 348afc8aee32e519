#include "app/molven.h"

#include "doors/avatar_bulletin.h"
#include "doors/channel_plan.h"
#include "doors/consolidate.h"
#include "doors/plain_bulletin.h"
#include "textio/field_reader.h"
#include "textio/numeric_value.h"
#include "textio/table.h"

namespace molven {

void readConfiguration(Run& run, Configuration& configuration, DoorTable& doors) {
  constexpr std::int16_t kChannel = ChannelPlan::kConfiguration;
  ChannelTable& channels = run.channels;
  channels.openChannel(kConfigurationFile, kChannel, -1, OpenMode::Input);
  configuration.boardName = readTextField(channels, kChannel);
  configuration.avatarBulletinPath = readTextField(channels, kChannel);
  configuration.plainBulletinPath = readTextField(channels, kChannel);
  configuration.doorCountText = readTextField(channels, kChannel);

  const NumericValue doorCount = numericValue(configuration.doorCountText);
  const std::int16_t upperBound = toInt16(doorCount);
  sizeTable(doors.names, upperBound);
  sizeTable(doors.counts, upperBound);
  sizeTable(doors.paths, upperBound);
  configuration.doorCount = storeCount(doorCount);

  for (int entry = 1; !atEndOfFile(channels, kChannel); ++entry) {
    Text name = readTextField(channels, kChannel);
    Text path = readTextField(channels, kChannel);
    if (entry > upperBound) raiseRunFailure(Failure::SubscriptOutOfRange, Where::current());
    doors.names[static_cast<std::size_t>(entry)] = std::move(name);
    doors.paths[static_cast<std::size_t>(entry)] = std::move(path);
  }
  channels.closeChannel(kChannel);
}

void runMolven(Run& run) {
  Configuration configuration;
  DoorTable doors;
  resetRunState(run);
  readConfiguration(run, configuration, doors);
  consolidateCounters(run, configuration, doors);
  writePlainBulletin(run, configuration, doors);
  writeAvatarBulletin(run, configuration, doors);
  endRun(run);
}

}  // namespace molven
