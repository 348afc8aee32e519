/*
 * Checks which paths name a Windows device, judged by their last component alone, and that the
 * same words are plain files under POSIX rules.
 */
#include "paths/reserved_device.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace molven {
namespace {

TEST(ReservedDevice, EveryDeviceNameIsToldApartInAnyCaseAndWithAnyExtension) {
  struct Case {
    std::string_view name;
    std::string_view device;  // empty for a file
  };
  // The rows from "C:\\NUL\\a.cnt" on are near misses: a device name as a directory or an
  // extension does not count, nor does COM with 0 or 10.
  const std::vector<Case> cases = {
      {"C:\\BBS\\NUL", "NUL"},
      {"C:\\BBS\\nul.cnt", "NUL"},
      {"C:\\BBS\\Aux.Cnt", "AUX"},
      {"C:\\con", "CON"},
      {"\\\\server\\bbs\\prn.txt", "PRN"},
      {"C:\\BBS\\com1", "COM1"},
      {"C:\\BBS\\COM9.X", "COM9"},
      {"C:\\BBS\\lpt1.avt", "LPT1"},
      {"C:\\BBS\\LPT9", "LPT9"},
      {"C:\\BBS\\NUL .TXT", "NUL"},
      {"C:/BBS/aux", "AUX"},
      {"AUX", "AUX"},
      {"C:\\NUL\\a.cnt", ""},
      {"C:\\BBS\\NULL", ""},
      {"C:\\BBS\\com10", ""},
      {"C:\\BBS\\COM0", ""},
      {"C:\\BBS\\LPT", ""},
      {"C:\\BBS\\xcon.cnt", ""},
      {"C:\\BBS\\a.nul", ""},
      {"C:\\BBS\\SCRN", ""},
  };
  for (const Case& c : cases) {
    // No device becomes "", so one comparison serves both kinds of row.
    EXPECT_EQ(reservedDeviceOf(PathRules::Windows, c.name).value_or(""), c.device) << c.name;
  }
}

TEST(ReservedDevice, OnPosixEveryNameIsAFile) {
  for (const std::string_view name : {"/board/nul", "/board/aux.cnt", "/board/COM1"}) {
    EXPECT_FALSE(reservedDeviceOf(PathRules::Posix, name)) << name;
  }
}

}  // namespace
}  // namespace molven
