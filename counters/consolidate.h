#pragma once

#include "board/door_table.h"
#include "run/run.h"

namespace molven {

/// Adds up each door's counter file (doors 1 to N, each on its channel of board/channel_plan.h),
/// keeps the sum as the door's count and adds it to the grand total, echoes the last number read to
/// the console, and rewrites the file to hold the sum alone in record form.
void consolidateCounters(Run& run, Configuration& configuration, DoorTable& doors);

}  // namespace molven
