#pragma once
// The failure number an operation ends the run with, for tests.

#include <functional>

#include "core/failure.h"

namespace molven::testing {

/// The number of the RunFailure `operation` raises, or 0 when it completes.
inline int failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunFailure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace molven::testing
