#pragma once
// The run's own data: the configuration and the door table. They live for the whole run; the
// phases read and update them in place.

#include <cstddef>
#include <string>
#include <vector>

#include "board/run_progress.h"
#include "core/values.h"
#include "numbers/number_helpers.h"

namespace molven {

/// The settings read from molven.cfg, the grand total the consolidation adds up, and how far the
/// run has come.
struct Configuration {
  Text boardName;
  Text avatarBulletinPath;
  Text plainBulletinPath;
  Count doorCount = 0;  ///< N: the door count text's numeric value, as a Count
  Count grandTotal = 0;
  Progress progress;
};

/// One door: its name, its counter file's path and its count, and what the count found at its
/// counter file's journal names that is no journal of molven's.
struct DoorEntry {
  Text name;
  Text path;
  Count count = 0;
  std::vector<std::string> journalsSetAside{};
};

/// Entries 0 to M, one per door; entry 0 is never used.
struct DoorTable {
  std::vector<DoorEntry> entries;

  const DoorEntry& entry(int door) const { return entries[static_cast<std::size_t>(door)]; }
  DoorEntry& entry(int door) { return entries[static_cast<std::size_t>(door)]; }
};

/// How many doors every phase handles: doors 1 to the whole part of N, none when N is below 1.
/// The table is sized by rounding N, so this never runs past it.
inline int doorsToHandle(const Configuration& configuration) {
  const double whole = wholePart(configuration.doorCount);
  return whole < 1 ? 0 : static_cast<int>(whole);
}

}  // namespace molven
