#pragma once
// The configuration is trusted only as far as the user who runs the board. Run by root, molven
// takes the identity of the board's owner (the owner of the configuration's directory, else of
// the file) before it reads anything, so the board's owner can never make it write where that
// owner could not. Then the configuration must be as safe as that user: the real file and every
// directory and link on its way from "/" belong to the user or root, and none may be written by
// anyone else (a directory with the sticky bit excepted); otherwise the run ends before anything
// is read or written.

#include <string>

#include "run/run.h"

namespace molven {

/// Takes the board owner's identity and checks who may write the configuration file `path`, as
/// above, as part of the configuration's open: a configuration that others may write, or an owner
/// whose identity cannot be taken, fails with PathFileAccessError (a missing owner's entry too),
/// and any other refusal met on the way as it maps for an open for input. `run.distrust` then
/// tells why.
void trustConfiguration(Run& run, const Text& path, const Where& where = Where::current());

}  // namespace molven
