#pragma once
// A board for crash tests on the fake host: two doors, one counter file within a page and one
// over it (rewritten after a journal), and both bulletins already there from an earlier run.
// A crash is simulated by refusing every call from a chosen one on -- the process stops there --
// and then dropping what the system had not made durable.

#include <string>

#include "app/molven.h"
#include "numbers/number_text.h"
#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven::testing {

inline const std::string kSmallCounter = "/board/small.cnt";
inline const std::string kLargeCounter = "/board/large.cnt";
inline const std::string kPlainBulletin = "/board/doors.txt";
inline const std::string kAvatarBulletin = "/board/doors.avt";

/// `count` lines of '1' CR LF.
inline std::string onesLines(int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += "1\r\n";
  return bytes;
}

/// The board before any run of a test: door 1 has been used 45 times, door 2 2,007 times.
inline FakeHost crashBoard() {
  FakeHost host;
  host.dropUnsynced = true;
  host.files["/board/molven.cfg"] =
      "Main Board\r\ndoors.avt\r\ndoors.txt\r\n2\r\nSmall,small.cnt\r\nLarge,large.cnt\r\n";
  host.files[kSmallCounter] = "40\r\n" + onesLines(5);
  host.files[kLargeCounter] = "7\r\n" + onesLines(2000);
  host.files[kPlainBulletin] = "old plain";
  host.files[kAvatarBulletin] = "old avatar";
  return host;
}

/// The counts the doors of `crashBoard` start with.
inline constexpr Count kSmallUses = 45;
inline constexpr Count kLargeUses = 2007;

/// One whole run on `host`; with `stop` of 0 or more, every call from the `stop`-th on (counted
/// from 0) is refused, as if the process had stopped there. Gives whether the run reached its end
/// without a call refused.
inline bool runStoppingAt(FakeHost& host, int stop = -1) {
  int calls = 0;
  bool stopped = false;
  host.fault = [&](Operation, const std::string&) {
    stopped = stopped || (stop >= 0 && calls++ >= stop);
    return stopped ? host::Refusal::DeviceError : host::Refusal::None;
  };
  const int failure = failureOf([&] {
    Run run(host);
    Configuration configuration;
    DoorTable doors;
    HistoryUse history;
    runMolven(run, configuration, doors, history);
  });
  host.fault = nullptr;
  return failure == 0 && !stopped;
}

/// The bytes a counter file holds once rewritten to `count`.
inline std::string counterHolding(Count count) { return recordForm(count) + "\r\n"; }

}  // namespace molven::testing
