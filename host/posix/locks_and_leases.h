#pragma once
// Locks and leases on POSIX, each taken without blocking and tried again until its bound has
// passed.

#include <chrono>

#include "host/host.h"

namespace molven::host::posix {

/// flock(LOCK_EX), retried until `bound` has passed (see Host::lockExclusive).
Refusal lockExclusive(int fd, std::chrono::milliseconds bound);
/// A write lease, retried until `bound` has passed (see Host::holdExclusive).
Refusal holdExclusive(int fd, std::chrono::milliseconds bound);

/// Whether the write lease on `fd` is still held.
bool holdsLease(int fd);

}  // namespace molven::host::posix
