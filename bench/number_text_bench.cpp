// The two texts of a Count: display form for the bulletins, record form for the counter files.

#include <benchmark/benchmark.h>

#include "textio/number_text.h"

namespace molven {
namespace {

constexpr Count kCounts[] = {1.0f, 48213.0f, 12345678.0f, 1.0f / 3.0f, -2.5f};

void BM_DisplayForm(benchmark::State& state) {
  const Count value = kCounts[state.range(0)];
  for (auto _ : state) {
    Count input = value;
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(displayForm(input));
  }
  state.SetLabel(recordForm(value));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayForm)->DenseRange(0, std::size(kCounts) - 1);

void BM_RecordForm(benchmark::State& state) {
  const Count value = kCounts[state.range(0)];
  for (auto _ : state) {
    Count input = value;
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(recordForm(input));
  }
  state.SetLabel(recordForm(value));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordForm)->DenseRange(0, std::size(kCounts) - 1);

}  // namespace
}  // namespace molven
