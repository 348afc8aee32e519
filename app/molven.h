#pragma once
// The run itself: the configuration is read, then the three phases run in a fixed order.

#include <new>

#include "board/configuration_file.h"
#include "board/door_table.h"
#include "core/failure.h"
#include "history/history_file.h"
#include "run/run.h"

namespace molven {

/// The whole run: opens the configuration by one open that gives its trust, its key and its
/// reading (see openConfiguration), takes the run lock, reads the configuration, opens the history
/// when `history` names one, consolidates the counter files, writes the plain and the AVATAR
/// bulletin, appends the run's block to the history and ends the run. A failure anywhere is raised
/// as a RunFailure; the configuration and the door table then hold what the run had read and summed
/// so far, and the configuration's progress says where it stopped.
void runMolven(Run& run, Configuration& configuration, DoorTable& doors, HistoryUse& history);

/// The exit status of a molven that could not start or carry on for want of memory, after
/// kStartupOutOfMemoryReport.
inline constexpr int kStartupStatus = 1;

/// Makes the board's run on `host`, reading and summing into `configuration` and `doors`, and
/// gives its exit status: 0 after the normal end, else `reportFailure(run, failure)` for the
/// failure that ends it; an allocation that fails within the run is failure 14 "Out of string
/// space". An allocation that fails before the run starts, or while its failure is reported,
/// escapes as std::bad_alloc. `lockFile` says whether the run may make its lock file.
template <typename ReportFailure>
int runAndReport(host::Host& host, Configuration& configuration, DoorTable& doors,
                 HistoryUse& history, ReportFailure reportFailure,
                 LockFileUse lockFile = LockFileUse::Make) {
  Run run(host, lockFile);
  try {
    runMolven(run, configuration, doors, history);
    return 0;
  } catch (const RunFailure& failure) {
    return reportFailure(run, failure);
  } catch (const std::bad_alloc&) {
    return reportFailure(run, RunFailure(Failure::OutOfStringSpace, Place{}));
  }
}

/// The board's run on `host`, on data of its own, keeping the door history `history` names; ended
/// as a run ends: by the failure exit's report (reportRunFailure) when it fails. Gives its exit
/// status.
int runBoard(host::Host& host, HistoryUse history = {});

}  // namespace molven
