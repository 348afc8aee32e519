#pragma once
// The name Windows opens a board's file by: its "\\?\" form in UTF-16, which the system takes
// as it is (no device names, no trailing dots or spaces dropped, no length limit of 260).

#include <string>
#include <string_view>

namespace molven {

/// The "\\?\" form of `canonicalName`, a canonical name under the Windows rules ("C:\..." or
/// "\\server\share\..."): "\\?\C:\..." or "\\?\UNC\server\share\...", each byte the Unicode
/// character code page 437 gives it.
std::u16string extendedName(std::string_view canonicalName);

}  // namespace molven
