#include "view/attribute_sgr.h"

#include <array>

namespace molven::view {

namespace {

/// The ANSI colour number of each PC colour number.
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

/// The attribute bit for high intensity.
constexpr std::uint8_t kIntensityBit = 0x08;
/// The attribute bit for blink.
constexpr std::uint8_t kBlinkBit = 0x80;

/// The ANSI digit for the three-bit PC colour at `shift` in `attribute`.
char ansiDigit(std::uint8_t attribute, int shift) {
  return kAnsiDigit[static_cast<std::size_t>((attribute >> shift) & 0x07)];
}

}  // namespace

std::string attributeSgr(std::uint8_t attribute) {
  std::string sgr = "\x1b[0;";
  if ((attribute & kIntensityBit) != 0) {
    sgr += "1;";
  }
  if ((attribute & kBlinkBit) != 0) {
    sgr += "5;";
  }
  sgr += '3';
  sgr += ansiDigit(attribute, 0);
  sgr += ";4";
  sgr += ansiDigit(attribute, 4);
  sgr += 'm';
  return sgr;
}

}  // namespace molven::view
