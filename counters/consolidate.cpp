#include "counters/consolidate.h"

#include "board/channel_plan.h"
#include "counters/counter_file_sum.h"
#include "textfiles/field_reader.h"

namespace molven {

void consolidateCounters(Run& run, Configuration& configuration, DoorTable& doors) {
  Count lastRead = 0;  // carried from door to door: an empty file shows the previous door's
  const int doorCount = doorsToHandle(configuration);
  for (int door = 1; door <= doorCount; ++door) {
    configuration.progress = {Stage::Counter, door};
    const std::int16_t channel = ChannelPlan::counterOf(door);
    DoorEntry& entry = doors.entry(door);
    run.channels.openChannel(entry.path, channel, -1, OpenMode::Input, Hold::ForRewrite);
    Count sum = 0;
    addNumberFields(run.channels, channel, sum, lastRead);
    entry.count = sum;
    run.writer.console().number(lastRead, ItemEnding::LineEnd);  // the echo of the last number read
    configuration.grandTotal = storeCount(sum + configuration.grandTotal);
    run.channels.closeChannel(channel);

    run.channels.openChannel(entry.path, channel, -1, OpenMode::Output);
    run.writer.channel(channel).inRecordForm().number(sum, ItemEnding::LineEnd);
    run.channels.closeChannel(channel);
  }
}

}  // namespace molven
