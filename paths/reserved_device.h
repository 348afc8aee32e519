#pragma once
// The names that Windows gives to its devices in every directory, whatever their extension:
// "NUL", "aux.cnt", "COM1.TXT". A run opens every file by its "\\?\" name, which reaches the
// file of that name and never the device, so a board's path that ends in one is told apart and
// refused: the board meant the device, or its other programs, which open it by its plain name,
// would.

#include <optional>
#include <string_view>

#include "paths/path_rules.h"

namespace molven {

/// The device ("CON", "PRN", "AUX", "NUL", "COM1" to "COM9", "LPT1" to "LPT9") that the last
/// component of `canonicalName` names under `rules`, in any case, with any extension and with
/// spaces before the extension; nothing for a file, and always nothing under the Posix rules.
std::optional<std::string_view> reservedDeviceOf(PathRules rules, std::string_view canonicalName);

}  // namespace molven
