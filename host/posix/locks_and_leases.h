#pragma once
// Locks and leases on POSIX, each taken without blocking: a lock tried again until its bound has
// passed, a lease tried once.

#include <chrono>

#include "host/host.h"

namespace molven::host::posix {

/// flock(LOCK_EX), retried until `bound` has passed (see File::lock).
Refusal lockExclusive(int fd, std::chrono::milliseconds bound);
/// A write lease, tried once (see File::hold).
Refusal holdExclusive(int fd);

/// Whether the write lease on `fd` is still held.
bool holdsLease(int fd);

}  // namespace molven::host::posix
