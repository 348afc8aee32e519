#pragma once
// The canonical name of a file path: the name handed to the host and the identity used by the
// same-file check. Pure: it takes the current directory as an argument.

#include <string_view>

#include "core/failure.h"
#include "core/values.h"

namespace molven {

/// The longest canonical name the host accepts.
inline constexpr std::size_t kMaxCanonicalLength = 4095;

/// The absolute, normalised form of `path` taken relative to `currentDirectory` (an absolute
/// path). Both "/" and "\" separate components and "/" joins them; "." is dropped and ".."
/// removes the component before it; empty components are dropped. Names are kept as written.
///
/// Fails with 64 "Bad file name" when the path holds a byte below 32, '"', one of "+,:;<=>[]|",
/// "*" or "?"; when a component has three or more dots, a second ".", or starts with "." and is
/// neither "." nor ".."; when ".." climbs above the root; or when the result is longer than
/// kMaxCanonicalLength. A path that starts with a drive letter and ":" names a drive this host
/// does not have and fails with 68 "Device unavailable".
Text canonicalPath(std::string_view path, std::string_view currentDirectory,
                   const Where& where = Where::current());

}  // namespace molven
