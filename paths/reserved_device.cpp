/*
 * Tells whether a Windows path ends in a device name by cutting its last component down to the
 * bare stem and comparing that with a fixed table.
 */
#include "paths/reserved_device.h"

#include <algorithm>
#include <array>

namespace molven {
namespace {

/// The device names, upper case.
constexpr std::array<std::string_view, 22> kDevices = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

/// Whether `name` is `device` (upper case) in any case.
bool namesDevice(std::string_view name, std::string_view device) {
  return std::equal(name.begin(), name.end(), device.begin(), device.end(), [](char a, char b) {
    return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
  });
}

}  // namespace

std::optional<std::string_view> reservedDeviceOf(PathRules rules, std::string_view canonicalName) {
  if (rules != PathRules::Windows) return std::nullopt;
  // Without a separator, npos + 1 wraps to 0 and the whole name is kept; "C:\X\aux .cnt" shrinks
  // to "aux .cnt", then "aux ", then "aux", which matches AUX.
  std::string_view name = canonicalName.substr(canonicalName.find_last_of("/\\") + 1);
  name = name.substr(0, name.find('.'));
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  for (const std::string_view device : kDevices) {
    if (namesDevice(name, device)) return device;
  }
  return std::nullopt;
}

}  // namespace molven
