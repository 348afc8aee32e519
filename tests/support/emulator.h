#pragma once
// The emulator a cross-built program under test runs in, when the tests run on another
// architecture: the words of MOLVEN_EMULATOR (e.g. "qemu-s390x-static -L /usr/s390x-linux-gnu"),
// which the build sets for the test runs of a cross build and leaves unset otherwise.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace molven::testing {

/// The command to put before a program under test: MOLVEN_EMULATOR split at spaces; empty when
/// the tests run on the program's own architecture.
inline std::vector<std::string> emulator() {
  const char* words = std::getenv("MOLVEN_EMULATOR");
  std::vector<std::string> command;
  std::istringstream in(words ? words : "");
  for (std::string word; in >> word;) command.push_back(word);
  return command;
}

/// Whether the programs under test run in an emulator, which emulates the calls of one process
/// but cannot be traced, switch users or take leases as the kernel would for a native process.
inline bool underEmulation() { return !emulator().empty(); }

}  // namespace molven::testing
