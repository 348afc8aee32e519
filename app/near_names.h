#pragma once
// Names near a name that does not exist: the entry a sysop meant when molven.cfg names a file or
// a directory that is not there. Before --check says to make the missing one, it looks for these,
// since an empty file made at a mistyped name would be counted in place of the door's own.

#include <string>
#include <string_view>
#include <vector>

namespace molven {

/// How near an entry's name is to a missing name: by case alone, by one or two characters
/// (inserted, removed or changed, case aside), or only by being a file of the same extension
/// that no other path of the board names.
enum class Nearness { SameButCase, OneCharacter, TwoCharacters, SameExtension, Far };

/// How near `entry` is to `missing`; `SameExtension` only where both have the same extension
/// (case aside) and `unnamedFile` says the entry is a file no other path of the board names.
Nearness nearnessOf(std::string_view missing, std::string_view entry, bool unnamedFile);

/// The names of `entries` nearer than `Far` to `missing`, the nearest first (in their order among
/// equals), at most `most` of them.
std::vector<std::string> nearestNames(std::string_view missing,
                                      const std::vector<std::string>& entries,
                                      const std::vector<bool>& unnamedFiles, std::size_t most);

}  // namespace molven
