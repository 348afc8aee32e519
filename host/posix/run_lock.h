#pragma once
// The run lock beside a board's configuration, on POSIX.

#include <chrono>
#include <string>

#include "host/host.h"

namespace molven::host::posix {

/// Takes the run lock of the board of the configuration `path` (see Host::lockRun).
Refusal lockRun(const std::string& path, bool make, std::chrono::milliseconds bound, int& fd);
/// Lets go of the run lock (see Host::unlockRun).
void unlockRun(int fd);

}  // namespace molven::host::posix
