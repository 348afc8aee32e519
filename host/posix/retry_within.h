#pragma once
// A lock or a lease tried without blocking and tried again until its bound has passed: a process
// that never lets go of a file costs the run the bound, never a hang.

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/host.h"

namespace molven::host::posix {

/// Calls `attempt` until it gives something other than `Refusal::SharingViolation` or until
/// `bound` has passed, pausing a little between tries (up to a millisecond: on a busy board the
/// moments when no door has its counter open are short).
template <class Attempt>
Refusal retryWithin(std::chrono::milliseconds bound, Attempt attempt) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + bound;
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const Refusal refusal = attempt();
    if (refusal != Refusal::SharingViolation || Clock::now() >= deadline) return refusal;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::microseconds(1000));
  }
}

}  // namespace molven::host::posix
