#pragma once

#include "board/door_table.h"
#include "run/run.h"

namespace molven {

/// Writes the plain bulletin on its channel (buffer 255), which stays open until the end of the
/// run, and echoes each door's name and count to the console.
void writePlainBulletin(Run& run, const Configuration& configuration, const DoorTable& doors);

}  // namespace molven
