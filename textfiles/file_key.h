#pragma once
// What tells one file of the run from another, whatever name reaches it (a link, a hard link, a
// ".." detour): the one rule by which the configuration, the counter files, the bulletins and the
// history are kept distinct files.

#include <algorithm>
#include <optional>
#include <vector>

#include "core/values.h"
#include "host/host_types.h"

namespace molven {

/// A file's canonical name and, when it exists, the host's identity of it, which every name of
/// one file shares.
struct FileKey {
  Text canonicalName;
  std::optional<host::FileIdentity> identity;

  /// Whether both name one file: by identity where both exist, else by canonical name.
  bool isSameFileAs(const FileKey& other) const {
    return identity && other.identity ? *identity == *other.identity
                                      : canonicalName == other.canonicalName;
  }
};

/// Whether `key` names one of the files `keys` name.
inline bool isAmong(const FileKey& key, const std::vector<FileKey>& keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [&key](const FileKey& other) { return key.isSameFileAs(other); });
}

}  // namespace molven
