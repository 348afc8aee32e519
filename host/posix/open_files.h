#pragma once
// What the POSIX host's opens found, kept for each open file: its kind and its identity, which no
// later change of a name alters. Asking for them takes no system call for a file the host opened
// by name, and gives what the open reached, not what a name reaches now.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <vector>

#include "host/host.h"

namespace molven::host {

/// The kind and identity of each file opened by name, by its handle.
class OpenFiles {
 public:
  /// Notes that `handle` is open on the file `status` describes.
  void note(Handle handle, const struct stat& status);
  /// Forgets what was noted for `handle`: it is closed, or open on something not noted.
  void forget(Handle handle);
  /// The kind of the open file (the S_IFMT bits of its mode), or nothing when the host cannot
  /// tell.
  std::optional<mode_t> typeOf(Handle handle) const;
  /// The identity of the open file, or nothing when the host cannot tell.
  std::optional<FileIdentity> identityOf(Handle handle) const;

 private:
  /// What one open found; `known` false for a handle nothing was noted for.
  struct Found {
    bool known = false;
    mode_t type = 0;
    FileIdentity identity;
  };
  /// The status of `handle`: what its open found, else what fstat says now.
  std::optional<Found> foundFor(Handle handle) const;

  std::vector<Found> found_;  ///< by handle
};

}  // namespace molven::host
