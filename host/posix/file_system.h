#pragma once
// Which file system an open file lies on: one that other machines may write through (NFS,
// SMB/CIFS, FUSE) or one of this machine alone.

#include "host/host.h"

namespace molven::host::posix {

/// The file system of the open file `fd`; a local one where the system cannot tell.
FileSystem fileSystemOf(int fd);

}  // namespace molven::host::posix
