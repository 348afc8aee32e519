// The two texts of a Count: display form for the bulletins, record form for the counter files.

#include <benchmark/benchmark.h>

#include "numbers/number_text.h"

namespace molven {
namespace {

constexpr Count kCounts[] = {1.0f, 48213.0f, 12345678.0f, 1.0f / 3.0f, -2.5f};

// One of the two forms of each Count of kCounts.
template <Text (*form)(Count)>
void BM_Form(benchmark::State& state) {
  const Count value = kCounts[state.range(0)];
  for (auto _ : state) {
    Count input = value;
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(form(input));
  }
  state.SetLabel(recordForm(value));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Form<displayForm>)->Name("BM_DisplayForm")->DenseRange(0, std::size(kCounts) - 1);
BENCHMARK(BM_Form<recordForm>)->Name("BM_RecordForm")->DenseRange(0, std::size(kCounts) - 1);

}  // namespace
}  // namespace molven
