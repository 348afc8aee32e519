#pragma once
// The run lock beside a board's configuration, on POSIX.

#include <chrono>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/posix/safe_path.h"

namespace molven::host::posix {

/// Takes the run lock of the board of the configuration `path` (see Host::lockRun): `held` is the
/// lock, let go of as it is destroyed.
Refusal lockRun(WalkedDirectories& walked, const std::string& path, bool make,
                std::chrono::milliseconds bound, std::unique_ptr<File>& held);

}  // namespace molven::host::posix
