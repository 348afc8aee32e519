/*
 * Ranks directory entries by how much they look like a name that was not found. An edit distance
 * that ignores ASCII case decides first, and a shared extension is the fallback for files that no
 * other path names. Distances past 2 are all alike here, so the computation stops as soon as it
 * can tell.
 */
#include "app/near_names.h"

#include <algorithm>
#include <utility>

namespace molven {
namespace {

// Folds A to Z only; other bytes, such as accented letters, must match exactly.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The edit distance of `a` and `b` with ASCII letters folded to one case, or 3 where it is more
// than 2: the table row by row, given up once a whole row is past 2.
int foldedDistance(std::string_view a, std::string_view b) {
  constexpr int kFar = 3;
  const auto longer = static_cast<long>(std::max(a.size(), b.size()));
  const auto shorter = static_cast<long>(std::min(a.size(), b.size()));
  // The distance is at least the difference in length, so names 3 or more apart need no table.
  if (longer - shorter >= kFar) return kFar;
  std::vector<int> previous(b.size() + 1);
  std::vector<int> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    int best = current[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // With "DOOR1.CNT" and "door2.cnt" only '1' against '2' costs anything, so the distance is
      // 1. Two swapped neighbours cost 2, as two changes.
      const int change = previous[j - 1] + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
      current[j] = std::min({change, previous[j] + 1, current[j - 1] + 1});
      best = std::min(best, current[j]);
    }
    // A later row can't have a smaller minimum than this one, so the result could no longer come
    // under 3.
    if (best >= kFar) return kFar;
    std::swap(previous, current);
  }
  return std::min(previous[b.size()], kFar);
}

// The extension of `name`, from its last dot on; empty where it has none.
std::string_view extensionOf(std::string_view name) {
  // A dot in first place starts a name, not an extension: ".cnt" has none, while "a.b.cnt" has
  // ".cnt".
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

}  // namespace

Nearness nearnessOf(std::string_view missing, std::string_view entry, bool unnamedFile) {
  // The very same name is no suggestion, so it counts as far.
  if (missing == entry) return Nearness::Far;
  switch (foldedDistance(missing, entry)) {
    case 0: return Nearness::SameButCase;
    case 1: return Nearness::OneCharacter;
    case 2: return Nearness::TwoCharacters;
    default: break;
  }
  const std::string_view extension = extensionOf(missing);
  const bool sameExtension =
      !extension.empty() && foldedDistance(extension, extensionOf(entry)) == 0;
  return unnamedFile && sameExtension ? Nearness::SameExtension : Nearness::Far;
}

// `unnamedFiles` runs parallel to `entries` and must be at least as long.
std::vector<std::string> nearestNames(std::string_view missing,
                                      const std::vector<std::string>& entries,
                                      const std::vector<bool>& unnamedFiles, std::size_t most) {
  std::vector<std::pair<Nearness, std::size_t>> near;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const Nearness nearness = nearnessOf(missing, entries[n], unnamedFiles[n]);
    if (nearness != Nearness::Far) near.emplace_back(nearness, n);
  }
  // Relies on Nearness being declared from nearest to farthest; the stable sort keeps the order of
  // `entries` among equals. The cut to `most` comes after it, so the nearest survive.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (std::size_t n = 0; n < near.size() && n < most; ++n) {
    names.push_back(entries[near[n].second]);
  }
  return names;
}

}  // namespace molven
