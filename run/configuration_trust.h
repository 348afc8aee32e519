#pragma once
// The configuration is trusted only as far as the user who runs the board, and it is opened once:
// the file that one open reaches is the file judged, read, and told apart from the run's other
// files, so no name swapped between a look and an open can put another file in its place.
//
// Run by root, molven takes the identity of the board's owner before it opens anything: the
// owner of the configuration's directory; where root owns that directory, the owner of the file
// (a link followed), but only where nobody but root and that owner could have put the file there
// (the directory, and every directory on the way from it to the file, is theirs and neither a
// group nor others may write it, sticky or not). Otherwise root stays root, and trusts only a
// file of root's. So the board's owner can never make molven write where that owner could not,
// and no other user can make root run a configuration of theirs.
//
// Then the open, made as that user, must have passed only directories and links of the user or
// root that nobody else may write (a directory with the sticky bit excepted), and reached a file
// of the user or root that nobody else may write; otherwise the run ends before anything is read
// or written. A missing configuration ends the run with 53, before any lock or file is made.

#include <cstdint>
#include <string>

#include "run/run.h"

namespace molven {

/// Opens the configuration file `path` (a file on disk, never a console device) for input on
/// channel `channel` by one open, as above:
/// takes the board owner's identity (run by root), makes the open, judges what it passed and
/// reached, and keeps the key of the file it reached in `run.configurationKey`. The channel's own
/// checks come first (see ChannelTable::checkOpen). A configuration that others may write or
/// could have put in place, or an owner whose identity cannot be taken, fails with
/// PathFileAccessError (a missing owner's entry too), and any other refusal as it maps for an open
/// for input (a missing file: 53). `run.distrust` then tells why.
void openConfiguration(Run& run, const Text& path, std::int16_t channel,
                       const Where& where = Where::current());

}  // namespace molven
