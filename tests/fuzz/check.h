#pragma once
// What the fuzz targets share: a check that ends the process, so that libFuzzer keeps the input
// that broke a property, and the outcome of an operation that may end the run.

#include <cstdio>
#include <cstdlib>

#include "core/failure.h"

namespace molven::fuzz {

/// Aborts with `property` on standard error when `holds` is false.
inline void check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

/// What an operation gave: its value, or the number of the failure that ended it.
template <class Value>
struct Outcome {
  Value value{};
  int failure = 0;  ///< 0 when the operation completed
};

/// Runs `operation`, turning a RunFailure into its number.
template <class Operation>
auto outcomeOf(Operation operation) -> Outcome<decltype(operation())> {
  try {
    return {operation(), 0};
  } catch (const RunFailure& failure) {
    return {{}, failure.number()};
  }
}

}  // namespace molven::fuzz
