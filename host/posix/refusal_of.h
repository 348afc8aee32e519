#pragma once
// The kinds of refusal the POSIX host's errors stand for, and handing bytes to the system
// until it has taken them all.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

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

}  // namespace molven::host::posix
