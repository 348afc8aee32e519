#pragma once
// The run lock of a board: the write lock of an open file description (which no `flock` binds,
// and NFS and SMB carry to their server) on a file of molven's own beside the configuration's
// real target, ".NAME.molven-lock" or one of its alternatives (see host/own_file_names.h), a file
// of this process's user that no other user may open (mode 0600), so that only that user can
// hold the lock. Whatever run makes or removes that file meanwhile, a run looks at its names again
// and waits for the lock of the file they reach; it never takes another name because of another
// run.

#include <chrono>
#include <memory>
#include <string>

#include "host/host.h"

namespace molven {

/// Whether the run lock's file may be made: a run makes it, a check never does.
enum class LockFileUse { Make, FindOnly };

/// Takes the run lock of the board whose configuration file is `path` (`lock`, let go of as it
/// is destroyed). It waits up to `bound` while another process holds it, whatever other runs do
/// to the file's names meanwhile (a name made or removed since it was looked at is looked at
/// again): `SharingViolation` once the bound has passed. With `Make`, a missing lock file is made
/// (and removed again as the lock is let go of, before it is closed, so a run leaves the board's
/// directory as it found it); something else at its first name (another user's file, a link) is
/// moved aside where this process's user owns the directory or is root, while the configuration's
/// write lock is held, else passed over for the next of its names, as a journal's are. Where no
/// lock file can be had (none is to be made, the directory takes no new file, every name is taken)
/// the configuration file itself is locked: the same way where this process may write it, else
/// with an exclusive flock, which any reader of it can take too. With `FindOnly`, where no lock
/// file exists and a run could make one, no run is under way: `lock` then holds one of the
/// process's file handles, as a run's lock would. A configuration that cannot be reached takes no
/// lock (`lock` empty): reading it reports why; where the file system takes no lock, `lock` holds
/// the file unlocked.
host::Refusal lockRun(host::Host& host, const std::string& path, LockFileUse use,
                      std::chrono::milliseconds bound, std::unique_ptr<host::File>& lock);

}  // namespace molven
