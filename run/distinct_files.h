#pragma once
// The files of a run are distinct files, whatever names reach them (a link, a hard link, a ".."
// detour): a counter file counted for two doors would be counted twice, and a counter file that
// is also a bulletin or molven.cfg, or a bulletin that is molven.cfg, would have its numbers
// overwritten. The one pair left to the run is the two bulletins: the AVATAR bulletin's open
// finds the plain one still open and fails there, with the plain bulletin complete.

#include "board/door_table.h"
#include "run/run.h"

namespace molven {

/// Fails with FileAlreadyOpen, before any counter file is touched, when two of the files the run
/// will handle (the configuration its open reached, `run.configurationKey`, the counter files of
/// the doors it handles, the bulletins) are one file, the two bulletins excepted. A path whose
/// open would fail for its name is left to that open. The configuration's progress names the
/// door whose counter file is looked at (0 for the bulletins).
void refuseSharedFiles(Run& run, Configuration& configuration, const DoorTable& doors,
                       const Where& where = Where::current());

}  // namespace molven
