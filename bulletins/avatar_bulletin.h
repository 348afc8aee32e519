#pragma once

#include "board/door_table.h"
#include "run/run.h"

namespace molven {

/// Writes the AVATAR bulletin on channel 4 and closes it: the same listing in colour, each door in
/// the next colour of a cycle of seven, the total blinking.
void writeAvatarBulletin(Run& run, const Configuration& configuration, const DoorTable& doors);

}  // namespace molven
