#pragma once
// The run lock's hold on POSIX: an open file description lock (fcntl F_OFD_SETLK), a write lock
// on the whole file. It belongs to the open file, not to the process, so no other open of the file
// in the run lets go of it; NFS and SMB/CIFS carry it to their server, so a run on another machine
// waits for it too; and no `flock` of a reader binds it.

#include <chrono>

#include "host/host.h"

namespace molven::host::posix {

/// Takes the write lock on the whole file open for writing as `fd`, retried until `bound` has
/// passed while another open of it holds a lock there: `SharingViolation` then, `Unsupported`
/// where the file system takes no such lock (or `fd` is not open for writing).
Refusal lockDescription(int fd, std::chrono::milliseconds bound);

}  // namespace molven::host::posix
