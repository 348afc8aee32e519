#pragma once
// What --check tells of a board whose files lie on a file system that other machines may write.

#include <string>

#include "app/check.h"
#include "host/host.h"

namespace molven {

/// One `Note:` line (LF-ended) for each file system that other machines may write (NFS, SMB/CIFS,
/// FUSE) on which a file of the checked board lies -- molven.cfg, a counter file the run would
/// reach, a bulletin that exists -- naming the files, the file system and what follows for the
/// board; empty where every file lies on a local file system. The files are opened for reading
/// only, and nothing is read from them.
std::string sharedFileSystemNotes(host::Host& host, const CheckResult& result);

}  // namespace molven
