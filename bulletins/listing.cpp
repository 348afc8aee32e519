#include "bulletins/listing.h"

#include "textfiles/text_helpers.h"

namespace molven {

Text doorNamePad(std::string_view name, const Where& where) {
  // A text holds at most 32767 bytes, so the difference always fits 16 bits.
  return spaceRun(static_cast<std::int16_t>(kPaddedNameLength - textLength(name)), where);
}

void renderListing(const Configuration& configuration, const DoorTable& doors,
                   ListingRenderer& renderer) {
  renderer.heading(configuration.boardName);
  for (int door = 1; door <= doorsToHandle(configuration); ++door) {
    const DoorEntry& entry = doors.entry(door);
    renderer.row(ListingRow{door, entry.name, doorNamePad(entry.name), entry.count});
  }
  renderer.rule();
  renderer.total(configuration.grandTotal);
}

}  // namespace molven
