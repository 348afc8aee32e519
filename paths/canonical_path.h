#pragma once
// The canonical name of a file path: the name handed to the host and the identity used by the
// same-file check. Pure: it takes the current directory as an argument.

#include <string_view>

#include "core/failure.h"
#include "core/values.h"
#include "paths/path_rules.h"

namespace molven {

/// The longest canonical name the host accepts.
inline constexpr std::size_t kMaxCanonicalLength = 4095;

/// The absolute, normalised form of `path` under `rules`, taken relative to `currentDirectory`
/// (an absolute path of that system). Both "/" and "\" separate components; "." is dropped and
/// ".." removes the component before it; empty components are dropped. Names are kept as
/// written.
///
/// Fails with 64 "Bad file name" when the path holds a byte below 32, '"', one of "+,:;<=>[]|",
/// "*" or "?"; when a component has three or more dots, a second ".", or starts with "." and is
/// neither "." nor ".."; when ".." climbs above the root; or when the result is longer than
/// kMaxCanonicalLength.
///
/// Posix: "/" joins the components under "/". A path that starts with a drive letter and ":"
/// names a drive this host does not have and fails with 68 "Device unavailable".
///
/// Windows: "\" joins the components under the root, "C:\" (the drive letter upper case) or
/// "\\server\share\"; the colon after a leading drive letter is allowed. A path starts from the
/// root of its drive letter or UNC root ("C:\x", "\\server\share\x"), from the current
/// directory's root ("\x"), or from the current directory ("x", and "C:x" on the current
/// directory's drive). A UNC root without a server or a share, or with "." or ".." for one, fails
/// with 64; "C:x" on another drive (whose current directory the run does not know), or a current
/// directory with neither root, fails with 68. A trailing "." or space of a component is
/// dropped, as the system drops it, and a component left empty fails with 64.
Text canonicalPath(PathRules rules, std::string_view path, std::string_view currentDirectory,
                   const Where& where = Where::current());

/// canonicalPath under the rules of the system this build runs on.
Text canonicalPath(std::string_view path, std::string_view currentDirectory,
                   const Where& where = Where::current());

}  // namespace molven
