#pragma once
// The configuration is trusted only as far as its owner is. Run by root, molven takes the
// identity of the board's owner (the owner of the configuration's directory, else of the file)
// before it reads anything, so the board's owner can never make it write where that owner could
// not; and a configuration that a user other than its owner may change (it, or its directory
// without the sticky bit, is group- or other-writable) ends the run before anything is read or
// written.

#include "textio/run.h"

namespace molven {

/// Takes the board owner's identity and checks who may write the configuration file `path`, as
/// above, as part of the configuration's open: a configuration that others may write fails with
/// PathFileAccessError, and any other refusal met on the way as it maps for an open for input.
void trustConfiguration(Run& run, const Text& path, const Where& where = Where::current());

}  // namespace molven
