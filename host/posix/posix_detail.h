#pragma once
// What the POSIX host's files share: the mapping of errno to a refusal, and the operations kept
// in files of their own (locks and leases, counting in place, keeping who may write a file).
// Only host/ includes this header.

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace molven::host::posix {

/// Whether `path` names a directory (a symbolic link is followed).
bool isDirectory(const std::string& path);

/// The kind of refusal an errno stands for: a missing name is `NotFound`.
Refusal refusalOf(int error);
/// The kind of refusal an errno stands for; `path` tells a missing file from a missing directory.
Refusal refusalOf(int error, const std::string& path);

/// Hands `size` bytes to the system with `put(done)` -- a call that writes them from byte `done`
/// on and gives what the system gives -- until all are taken, a call takes none, or one is refused
/// (EINTR is tried again).
template <class Put>
Transfer writeAll(std::size_t size, Put put) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t taken = put(done);
    if (taken > 0) {
      done += static_cast<std::size_t>(taken);
    } else if (taken == 0) {
      break;
    } else if (errno != EINTR) {
      return {done, refusalOf(errno)};
    }
  }
  return {done, Refusal::None};
}

/// flock(LOCK_EX), retried until `bound` has passed (see Host::lockExclusive).
Refusal lockExclusive(int fd, std::chrono::milliseconds bound);
/// A write lease, retried until `bound` has passed (see Host::holdExclusive).
Refusal holdExclusive(int fd, std::chrono::milliseconds bound);

/// pwrite of every byte, refused as DiskFull with nothing written when the file-size limit
/// would cut it.
Transfer writeAt(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
/// Bytes [offset, offset + length) made to read as 0x00: a punched hole, else written zeros.
Refusal zeroRange(int fd, std::uint64_t offset, std::uint64_t length);

/// Writes and syncs the journal beside `path`.
Refusal writeJournal(const std::string& path, std::string_view bytes);
/// Reads the journal beside `path` (at most a few hundred bytes are ever kept there).
Refusal readJournal(const std::string& path, std::string& bytes);
/// Removes the journal beside `path`, if any.
void removeJournal(const std::string& path);
/// The paths of what lies at the journal's names beside `path` and is no journal of this user's.
std::vector<std::string> journalsSetAside(const std::string& path);

/// Takes the run lock of the board of the configuration `path` (see Host::lockRun).
Refusal lockRun(const std::string& path, bool make, std::chrono::milliseconds bound, int& fd);
/// Lets go of the run lock (see Host::unlockRun).
void unlockRun(int fd);
/// Whether the write lease on `fd` is still held.
bool holdsLease(int fd);

/// Gives `replacement` the owner, group, extended attributes (POSIX ACLs among them) and
/// permission bits of `target`. False when one of them cannot be kept -- the process may not give
/// the file away, the file system refuses an attribute -- or when `target` has more than one
/// name, which a replacement would split from it.
bool keepWhoMayWrite(int target, int replacement);

}  // namespace molven::host::posix
