#pragma once
// One count of a door's counter file as a consolidation makes it, for tests: held, summed, then
// rewritten as its sum.

#include <cstdint>

#include "counters/counter_file.h"
#include "run/run.h"
#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven::testing {

/// What one count of a counter file gave.
struct CountRewritten {
  int failure = 0;  ///< the failure the count ended with, 0 when it rewrote the file
  Count sum = 0;    ///< the sum read, as far as the count got
};

/// Holds the counter file "c.cnt" of `run` on `channel` (files held before in `held`), sums it
/// and rewrites it as its sum, as a consolidation does.
inline CountRewritten countAndRewrite(Run& run, HeldCounters& held, std::int16_t channel = 1) {
  CountRewritten result;
  result.failure = failureOf([&] {
    CounterFile counter(run, "c.cnt", channel, held);
    Count last = 0;
    counter.sum(result.sum, last);
    counter.rewrite(result.sum);
  });
  return result;
}

/// `countAndRewrite` in a run of its own on `host`, which closes every channel when the count
/// fails, as the failure exit does.
inline CountRewritten countAndRewrite(FakeHost& host) {
  molven::Run run(host);
  HeldCounters held;
  const CountRewritten result = countAndRewrite(run, held);
  if (result.failure != 0) run.channels.closeAllChannels();
  return result;
}

}  // namespace molven::testing
