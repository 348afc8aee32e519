#include "view/place_index.h"

#include <bit>

namespace molven::view {

void PlaceIndex::reset(std::size_t places) {
  // Twice as many buckets as places keeps the chains short.
  heads_.assign(std::bit_ceil(places * 2 + 1), kNone);
  next_.assign(places, kNone);
}

void PlaceIndex::add(std::size_t place, std::size_t hash) {
  std::size_t& head = heads_[hash & (heads_.size() - 1)];
  next_[place] = head;
  head = place;
}

}  // namespace molven::view
