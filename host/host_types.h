#pragma once
// The values the host's operations and its files give: a refusal (core's), what a transfer moved,
// what identifies a file, and the file system one lies on.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/refusal.h"

namespace molven::host {

/// The kinds of refusal (see core/refusal.h).
using Refusal = molven::Refusal;

/// Bytes moved by a read or a write, and the refusal that stopped it.
struct Transfer {
  std::size_t bytes = 0;
  Refusal refusal = Refusal::None;
};

/// What identifies a file on the host, whatever name reaches it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The file system a file lies on, as far as other machines go.
struct FileSystem {
  /// A file system through which other machines may write the same files (NFS, SMB/CIFS, and
  /// FUSE, which may be either): a lease or an flock taken here binds this machine's processes
  /// only.
  bool shared = false;
  std::string name;  ///< its kind as the system names it ("nfs", "cifs", "smb2", "fuse"), or ""
};

}  // namespace molven::host
