/*
 * Fills the settings and then the door table in one forward pass over the channel's fields, so the
 * order of the reads is the file's format.
 */
#include "board/configuration_file.h"

#include "board/channel_plan.h"
#include "core/table.h"
#include "numbers/numeric_value.h"
#include "textfiles/field_reader.h"

namespace molven {

void readConfiguration(ChannelTable& channels, Configuration& configuration, DoorTable& doors) {
  constexpr std::int16_t kChannel = ChannelPlan::kConfiguration;
  configuration.boardName = readTextField(channels, kChannel);
  configuration.avatarBulletinPath = readTextField(channels, kChannel);
  configuration.plainBulletinPath = readTextField(channels, kChannel);
  const Text doorCountText = readTextField(channels, kChannel);

  const NumericValue doorCount = numericValue(doorCountText);
  // A count of 2.6 sizes entries 0 to 3, while doorsToHandle later takes only doors 1 and 2.
  const std::int16_t upperBound = toInt16(doorCount);
  sizeTable(doors.entries, upperBound);
  configuration.doorCount = storeCount(doorCount);

  for (int door = 1; !atEndOfFile(channels, kChannel); ++door) {
    Text name = readTextField(channels, kChannel);
    Text path = readTextField(channels, kChannel);
    // entry() indexes without a bounds check, so this test has to come before the stores.
    if (door > upperBound) raiseRunFailure(Failure::SubscriptOutOfRange, Where::current());
    doors.entry(door).name = std::move(name);
    doors.entry(door).path = std::move(path);
  }
  channels.closeChannel(kChannel);
}

}  // namespace molven
