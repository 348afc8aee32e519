#pragma once
// molven.cfg, the board's configuration: its name and its reading into the run's configuration
// and door table, on the channel the channel plan gives it.

#include "board/door_table.h"
#include "textfiles/channels.h"

namespace molven {

/// The configuration file, in the current directory.
inline constexpr const char* kConfigurationFile = "molven.cfg";

/// Reads molven.cfg on its channel of `channels`, where the run opened it: the board name, the
/// two bulletin paths and the door count text, then (door name, counter path) pairs up to the end
/// of the file, and closes the channel. Sizes the door table to entries 0 to M (the door count
/// rounded to a whole number) and fills entries 1, 2, ... A pair read completely beyond entry M
/// fails with 9, before any counter file is touched.
void readConfiguration(ChannelTable& channels, Configuration& configuration, DoorTable& doors);

}  // namespace molven
