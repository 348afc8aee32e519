#pragma once

#include "board/door_table.h"
#include "run/run.h"

namespace molven {

/// Writes the AVATAR bulletin on channel 4 and closes it: the same listing in colour, each door in
/// the next colour of the ColourList, the total blinking.
void writeAvatarBulletin(Run& run, const Configuration& configuration, const DoorTable& doors);

}  // namespace molven
