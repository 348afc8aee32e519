#include "counters/consolidate.h"

#include "board/channel_plan.h"
#include "counters/counter_file.h"

namespace molven {

void consolidateCounters(Run& run, Configuration& configuration, DoorTable& doors) {
  Count lastRead = 0;  // carried from door to door: an empty file shows the previous door's
  HeldCounters held;
  ProgressStep step(configuration.progress, Stage::Counter);
  for (int door = 1; door <= doorsToHandle(configuration); ++door) {
    step.atDoor(door);
    DoorEntry& entry = doors.entry(door);
    CounterFile counter(run, entry.path, ChannelPlan::counterOf(door), held);
    entry.journalsSetAside = counter.journalsSetAside();
    Count sum = 0;
    counter.sum(sum, lastRead);
    entry.count = sum;
    run.writer.console().number(lastRead, ItemEnding::LineEnd);  // the echo of the last number read
    configuration.grandTotal = storeCount(sum + configuration.grandTotal);
    counter.rewrite(sum);
  }
}

}  // namespace molven
