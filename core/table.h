#pragma once
// Sizing a table of the run.

#include <cstdint>
#include <new>
#include <vector>

#include "core/failure.h"

namespace molven {

/// The highest upper bound a table may have: 16383 entries of 4 bytes fill 64 KiB.
inline constexpr std::int16_t kMaxUpperBound = 16383;

/// Gives `table` the entries 0 to `upperBound`, all empty or 0. A bound below 0 or above 16383
/// fails with 9 "Subscript out of range"; no memory for it with 7 "Out of memory".
template <class Entry>
void sizeTable(std::vector<Entry>& table, std::int16_t upperBound,
               const Where& where = Where::current()) {
  if (upperBound < 0 || upperBound > kMaxUpperBound)
    raiseRunFailure(Failure::SubscriptOutOfRange, where);
  try {
    table.assign(static_cast<std::size_t>(upperBound) + 1, Entry{});
  } catch (const std::bad_alloc&) {
    raiseRunFailure(Failure::OutOfMemory, where);
  }
}

}  // namespace molven
