#include "view/door_colours.h"

#include <array>

namespace molven::view {

namespace {

/// The attributes of the rows of the AVATAR bulletin, in turn.
constexpr std::array<std::uint8_t, 7> kCycle = {0x09, 0x0F, 0x0C, 0x0D, 0x0B, 0x0A, 0x0E};

/// The PC's sixteen colours as #rgb, in PC order.
constexpr std::array<std::string_view, 16> kPcColours = {
    "#000", "#00a", "#0a0", "#0aa", "#a00", "#a0a", "#a50", "#aaa",
    "#555", "#55f", "#5f5", "#5ff", "#f55", "#f5f", "#ff5", "#fff"};

}  // namespace

std::uint8_t doorAttribute(long door) {
  return kCycle[static_cast<std::size_t>((door - 1) % static_cast<long>(kCycle.size()))];
}

std::string_view doorColourHex(long door) { return kPcColours[doorAttribute(door) & 0x0Fu]; }

}  // namespace molven::view
