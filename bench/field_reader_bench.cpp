// The field reader over counter files held in memory: number fields per second and bytes per
// second through the channel's 512-byte refills.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "counters/counter_file_sum.h"
#include "support/fake_host.h"
#include "textfiles/field_reader.h"

namespace molven {
namespace {

// A counter file as the doors leave it: the last run's sum, then one use per CR LF line.
std::string usualCounterFile() {
  std::string bytes = "48213\r\n";
  for (int use = 0; use < 100000; ++use) bytes += "1\r\n";
  return bytes;
}

// A counter file of uses that differ from line to line, so that no two lines in a row repeat.
std::string changingCounterFile() {
  std::string bytes = "48213\r\n";
  for (int use = 0; use < 50000; ++use) bytes += "1\r\n2\r\n";
  return bytes;
}

// A counter file of uses as `echo 1 >> file` adds them, with LF line ends.
std::string lineFeedCounterFile() {
  std::string bytes = "48213\n";
  for (int use = 0; use < 100000; ++use) bytes += "1\n";
  return bytes;
}

// A counter file of whole numbers of 1 to 3 digits in a pseudo-random order, each length as
// likely: the shape of a door that adds a different count per use. Gives its line count.
std::string randomWholeCounterFile(std::int64_t& lines) {
  std::string bytes;
  std::uint64_t state = 13;
  for (lines = 0; bytes.size() < 3000000; ++lines) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t limits[] = {10, 100, 1000};
    bytes += std::to_string((state >> 33) % limits[(state >> 20) % 3]) + "\r\n";
  }
  return bytes;
}

// The fractions and negatives '1.5', '-1', '0.25' and '-2.5' in a pseudo-random order. Gives
// its line count.
std::string randomFractionCounterFile(std::int64_t& lines) {
  const char* const texts[] = {"1.5\r\n", "-1\r\n", "0.25\r\n", "-2.5\r\n"};
  std::string bytes;
  std::uint64_t state = 13;
  for (lines = 0; bytes.size() < 3000000; ++lines) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    bytes += texts[(state >> 33) % 4];
  }
  return bytes;
}

// A counter file of fractions and negatives, in an order that does not repeat from line to line.
std::string fractionCounterFile() {
  const char* const lines[] = {"1.5\r\n", "-1\r\n", "0.25\r\n", "-2.5\r\n", "0.25\r\n", "1.5\r\n"};
  std::string bytes;
  for (int use = 0; use < 100000; ++use) bytes += lines[(use * 7 + use / 3) % 6];
  return bytes;
}

// A counter file whose fields all take the general path: signs, fractions, spaces and commas.
std::string mixedCounterFile() {
  std::string bytes;
  for (int line = 0; line < 20000; ++line) bytes += " -2.5 , 3E1 \r\n+7  12\r\n";
  return bytes;
}

// Reads every number field of `bytes` from a channel, field by field by the general rules, per
// iteration.
void readCounterFile(benchmark::State& state, const std::string& bytes) {
  testing::FakeHost host;
  host.files["/board/c.cnt"] = bytes;
  ChannelTable channels{host};
  std::int64_t fields = 0;
  for (auto _ : state) {
    channels.openChannel("c.cnt", 1, -1, OpenMode::Input);
    Count sum = 0;
    while (!atEndOfFile(channels, 1)) {
      sum += readNumberField(channels, 1);
      ++fields;
    }
    benchmark::DoNotOptimize(sum);
    channels.closeChannel(1);
  }
  state.SetItemsProcessed(fields);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// Sums every number field of `bytes` in one go, as the consolidation does, per iteration.
void sumCounterFile(benchmark::State& state, const std::string& bytes, std::int64_t fieldsInFile,
                    SumWay way = kFastestSumWay) {
  testing::FakeHost host;
  host.files["/board/c.cnt"] = bytes;
  ChannelTable channels{host};
  for (auto _ : state) {
    channels.openChannel("c.cnt", 1, -1, OpenMode::Input);
    Count sum = 0;
    Count last = 0;
    addNumberFields(channels, 1, sum, last, Where::current(), way);
    benchmark::DoNotOptimize(sum);
    channels.closeChannel(1);
  }
  state.SetItemsProcessed(state.iterations() * fieldsInFile);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_AddNumberFields_UsualCounterFile(benchmark::State& state) {
  sumCounterFile(state, usualCounterFile(), 100001);
}
BENCHMARK(BM_AddNumberFields_UsualCounterFile);

void BM_AddNumberFields_ChangingCounterFile(benchmark::State& state) {
  sumCounterFile(state, changingCounterFile(), 100001);
}
BENCHMARK(BM_AddNumberFields_ChangingCounterFile);

void BM_AddNumberFields_LineFeedCounterFile(benchmark::State& state) {
  sumCounterFile(state, lineFeedCounterFile(), 100001);
}
BENCHMARK(BM_AddNumberFields_LineFeedCounterFile);

void BM_AddNumberFields_FractionCounterFile(benchmark::State& state) {
  sumCounterFile(state, fractionCounterFile(), 100000);
}
BENCHMARK(BM_AddNumberFields_FractionCounterFile);

// Sums the counter file `make` gives, its blocks sorted with vectors (argument 0) or a byte at a
// time.
void sumRandomCounterFile(benchmark::State& state, std::string (*make)(std::int64_t& lines)) {
  std::int64_t lines = 0;
  const std::string bytes = make(lines);
  sumCounterFile(state, bytes, lines, state.range(0) == 0 ? SumWay::Vectors : SumWay::ByteByByte);
}

void BM_AddNumberFields_RandomWholeCounterFile(benchmark::State& state) {
  sumRandomCounterFile(state, randomWholeCounterFile);
}
BENCHMARK(BM_AddNumberFields_RandomWholeCounterFile)->Arg(0)->Arg(1);

void BM_AddNumberFields_RandomFractionCounterFile(benchmark::State& state) {
  sumRandomCounterFile(state, randomFractionCounterFile);
}
BENCHMARK(BM_AddNumberFields_RandomFractionCounterFile)->Arg(0)->Arg(1);

void BM_ReadNumberFields_UsualCounterFile(benchmark::State& state) {
  readCounterFile(state, usualCounterFile());
}
BENCHMARK(BM_ReadNumberFields_UsualCounterFile);

void BM_ReadNumberFields_MixedCounterFile(benchmark::State& state) {
  readCounterFile(state, mixedCounterFile());
}
BENCHMARK(BM_ReadNumberFields_MixedCounterFile);

}  // namespace
}  // namespace molven
