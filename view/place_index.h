#pragma once
// The places of a run's records found by a key: a hash table whose chains are kept in two
// vectors, so that building it afresh for each run takes no allocation once it has held as many
// places, and a lookup takes time that does not grow with the run's length.

#include <cstddef>
#include <limits>
#include <vector>

namespace molven::view {

/// Places 0 to n-1 of a run, each under the hash of its key; a lookup gives the places under a
/// hash in their order, and the caller compares the keys.
class PlaceIndex {
 public:
  /// What `first` and `next` give when no place follows.
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  /// Starts afresh for `places` places, none of them added.
  void reset(std::size_t places);
  /// Adds `place` under `hash`. The places are added from the last to the first, so that each
  /// chain runs in their order.
  void add(std::size_t place, std::size_t hash);
  /// The first place under `hash`, or kNone.
  std::size_t first(std::size_t hash) const { return heads_[hash & (heads_.size() - 1)]; }
  /// The place after `place` under its hash, or kNone.
  std::size_t next(std::size_t place) const { return next_[place]; }

 private:
  /// Per bucket, a power of two of them: its first place.
  std::vector<std::size_t> heads_ = {kNone};
  /// Per place: the next place in its bucket.
  std::vector<std::size_t> next_;
};

}  // namespace molven::view
