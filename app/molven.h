#pragma once
// The run itself: the configuration is read, then the three phases run in a fixed order.

#include "board/door_table.h"
#include "history/history_file.h"
#include "run/run.h"

namespace molven {

/// The configuration file, in the current directory.
inline constexpr const char* kConfigurationFile = "molven.cfg";

/// Reads molven.cfg on its channel: the board name, the two bulletin paths and the door count
/// text, then (door name, counter path) pairs up to the end of the file. Sizes the door table to
/// entries 0 to M (the door count rounded to a whole number) and fills entries 1, 2, ... A pair
/// read completely beyond entry M fails with 9, before any counter file is touched.
void readConfiguration(Run& run, Configuration& configuration, DoorTable& doors);

/// The whole run: reads the configuration, opens the history when `history` names one,
/// consolidates the counter files, writes the plain and the AVATAR bulletin, appends the run's
/// block to the history and ends the run. A failure anywhere is raised as a RunFailure; the
/// configuration and the door table then hold what the run had read and summed so far, and the
/// configuration's progress says where it stopped.
void runMolven(Run& run, Configuration& configuration, DoorTable& doors, HistoryUse& history);
/// The whole run, on data of its own.
void runMolven(Run& run, HistoryUse history = {});

}  // namespace molven
