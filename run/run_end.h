#pragma once
// The two ends of a run: the normal end, and the failure exit with its report and key prompt.

#include "core/failure.h"
#include "run/run.h"

namespace molven {

/// The normal end: closes every channel (the plain bulletin's is still open); a failure here is
/// raised like any other. Writes nothing to the console. The run lock stays held for what the run
/// still does under it (its history), until `unlockBoard`.
void endRun(Run& run, const Where& where = Where::current());

/// The failure exit: drops the statement in progress, writes the report to standard output,
/// closes every open channel (a failure while closing gives one more report with the same place,
/// and the closing goes on), shows the key prompt and waits for a key when standard input and
/// output are both terminals. Gives the exit status: the failure's number.
int reportRunFailure(Run& run, const RunFailure& failure);

}  // namespace molven
