#pragma once
// Text between the UTF-16 of Windows' names and arguments and the UTF-8 the viewer works in.
// Every sequence of 16-bit units comes back unchanged: a lone surrogate, which a Windows name or
// argument may hold, is kept as the three bytes UTF-8 would give its code point.

#include <string>
#include <string_view>

namespace molven::view {

/// `units` as UTF-8, a lone surrogate as its code point's three bytes.
std::string utf8Of(std::u16string_view units);

/// `bytes` (UTF-8, as utf8Of makes it) as UTF-16; a byte that starts no whole sequence (or one
/// longer than it needs to be) becomes U+FFFD, and the bytes after it are read anew.
std::u16string utf16Of(std::string_view bytes);

/// The name Windows opens `fullPath` (an absolute name, "C:\..." or "\\server\share\...") by with
/// no rewriting of its own: "\\?\C:\..." or "\\?\UNC\server\share\...". A name already in that
/// form or in the device form "\\.\" is returned as it is.
std::u16string extendedPath(std::u16string_view fullPath);

}  // namespace molven::view
