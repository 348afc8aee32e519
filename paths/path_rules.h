#pragma once
// The rules by which the system a board runs on names its files. They are a value, so that the
// rules of every system can be tried on any build; the program uses its own system's.

#include <cstdint>

namespace molven {

/// A system's rules for the names of files.
enum class PathRules : std::uint8_t {
  /// One tree from "/", names as bytes; a drive letter names a drive the host does not have.
  Posix,
  /// A drive letter ("C:") or a UNC root ("\\server\share") starts a tree, names are code page
  /// 437 and name the file whose Unicode name they map to, and a name such as "NUL" or "COM1"
  /// names a device in every directory.
  Windows,
};

/// The rules of the host this build runs on: the Windows host's build defines
/// MOLVEN_HOST_WINDOWS. The code above the host built for Windows without it (the unit tests on
/// the fake host, whose names are POSIX names) keeps the Posix rules.
#if defined(MOLVEN_HOST_WINDOWS)
inline constexpr PathRules kHostPathRules = PathRules::Windows;
#else
inline constexpr PathRules kHostPathRules = PathRules::Posix;
#endif

}  // namespace molven
