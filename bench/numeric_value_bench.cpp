// The numeric value of a text, over texts of each form.

#include <benchmark/benchmark.h>

#include <string_view>

#include "numbers/numeric_value.h"

namespace molven {
namespace {

constexpr std::string_view kTexts[] = {
    "1", "48213", " -2.5 ", "1.234568E+07", "&HFFFF", "123456789012345678901234"};

// One of the two readings of each text of kTexts.
template <auto read>
void BM_Read(benchmark::State& state) {
  const std::string_view text = kTexts[state.range(0)];
  for (auto _ : state) {
    std::string_view input = text;
    benchmark::DoNotOptimize(input);
    benchmark::DoNotOptimize(read(input, Where::current()));
  }
  state.SetLabel(std::string(text));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Read<numericValue>)->Name("BM_NumericValue")->DenseRange(0, std::size(kTexts) - 1);
BENCHMARK(BM_Read<countValue>)->Name("BM_CountValue")->DenseRange(0, std::size(kTexts) - 1);

}  // namespace
}  // namespace molven
