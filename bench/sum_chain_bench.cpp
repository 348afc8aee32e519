// The counter sum's additions alone, over the fields of each 30 MB shape that bench/run.sh
// times, read beforehand: the running sum's integer steps below 2^24 and one single-precision
// addition a field past it, in file order. No way of reading a counter file sums it faster.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "counters/sum/field_texts.h"
#include "counters/sum/running_sum.h"
#include "numbers/numeric_value.h"

namespace molven {
namespace {

/// The bytes of each shape, as many as bench/run.sh writes.
constexpr std::size_t kFileBytes = 30000000;

/// The lines bench/run.sh draws at random for the shape of every form.
constexpr std::string_view kGeneralLines[] = {"1\r\n",
                                              "7\n",
                                              "1,",
                                              " 7\r\n",
                                              "1E3\r\n",
                                              "&H1F\r\n",
                                              "&O17\n",
                                              "5%\r\n",
                                              "2!\r\n",
                                              "3#\n",
                                              "12345678901234567890123\r\n",
                                              "  42 \r\n",
                                              "-1.5e-2,",
                                              "1.25\r\n"};

/// The fractions and negatives of the mixed shape.
constexpr std::string_view kMixedLines[] = {"1.5\r\n", "-1\r\n", "0.25\r\n", "-2.5\r\n"};

/// A pseudo-random stream of whole numbers.
struct Draws {
  std::uint64_t state = 13;
  std::uint64_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 20;
  }
};

/// The line of shape `shape` (as bench/run.sh names them) drawn from `draws`.
std::string lineOf(std::string_view shape, Draws& draws) {
  if (shape == "ones") return "1\r\n";
  if (shape == "ones-lf") return "1\n";
  if (shape == "mix") return std::string(kMixedLines[draws.next() % 4]);
  if (shape == "general") return std::string(kGeneralLines[draws.next() % 14]);
  const std::uint64_t limits[] = {10, 100, 1000};
  const std::uint64_t limit = limits[draws.next() % 3];
  const std::string number = std::to_string(draws.next() % limit);
  if (shape == "commas") return number + ",";
  if (shape == "blanks") return " " + number + "\r\n";
  return number + "\r\n";
}

/// The fields of 30 MB of shape `shape` read beforehand: each text's Count and whole number,
/// the texts between blanks, commas and line ends (the empty fields between them add nothing).
std::vector<FieldText> fieldsOf(std::string_view shape) {
  std::vector<FieldText> fields;
  Draws draws;
  std::string text;
  const auto endText = [&fields, &text] {
    if (text.empty()) return;
    const std::optional<Count> count = countValueIfValid(text);
    fields.push_back(FieldTexts::entryOf(0, count.value_or(0)));
    text.clear();
  };
  for (std::size_t bytes = 0; bytes < kFileBytes;) {
    const std::string line = lineOf(shape, draws);
    bytes += line.size();
    for (const char byte : line) {
      if (byte == ' ' || byte == ',' || byte == '\r' || byte == '\n') {
        endText();
      } else {
        text += byte;
      }
    }
  }
  endText();
  return fields;
}

/// Adds the fields of the shape named by the benchmark's label, as the counter sum adds them.
void BM_SumChain(benchmark::State& state, std::string_view shape) {
  const std::vector<FieldText> fields = fieldsOf(shape);
  for (auto _ : state) {
    RunningSum sum = runningSumFrom(0, 0);
    for (const FieldText& field : fields) sum.addCount(field.count, field.whole);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
  state.counters["fields"] = static_cast<double>(fields.size());
}

BENCHMARK_CAPTURE(BM_SumChain, OnesCrLf, "ones")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SumChain, OnesLf, "ones-lf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SumChain, Changing, "changing")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SumChain, Mix, "mix")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SumChain, Commas, "commas")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SumChain, Blanks, "blanks")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SumChain, General, "general")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molven
