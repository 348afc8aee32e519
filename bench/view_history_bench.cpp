// The viewer's reading of a door history: ten years of nightly runs of a board of 255 doors
// (930,750 records, some 66 MB), written once to a scratch file and read as molven-view reads it,
// in 64 KB blocks through the history reader into the uses of the last 14 days. One iteration is
// one whole file; the figure to hold is under a second.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/view/history_text.h"
#include "view/door_usage.h"
#include "view/history_reader.h"
#include "view/terminal_screen.h"
#include "view/usage_table.h"

namespace {

/// The scratch history, made on first use and removed at exit.
const std::filesystem::path& decadeHistory() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "molven-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    const std::filesystem::path file = std::filesystem::path(pattern) / "history.csv";
    molven::view::testing::writeNightlyHistory(file, 3650, 255);
    std::atexit([] { std::filesystem::remove_all(decadeHistory().parent_path()); });
    return file;
  }();
  return path;
}

/// Reads the ten years into the window of the last 14 days and draws its table.
void BM_TenYearsOfHistory(benchmark::State& state) {
  const std::filesystem::path& path = decadeHistory();
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    molven::view::DoorUsage usage(14);
    molven::view::HistoryReader reader(usage);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t got = 0; (got = read(fd, block.data(), block.size())) > 0;) {
      reader.feed(std::string_view(block.data(), static_cast<std::size_t>(got)));
    }
    close(fd);
    benchmark::DoNotOptimize(
        molven::view::usageTable(usage.window(), molven::view::Colour::Off).size());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_TenYearsOfHistory)->Unit(benchmark::kMillisecond);

/// The history of two nightly runs of a board of `doors` doors, the second after every door moved
/// to a counter file of its own and the doors listed the other way round: no record of the second
/// run stands where its door stood in the first.
std::string everyDoorMoved(int doors) {
  std::vector<molven::view::testing::DoorRecord> first;
  std::vector<molven::view::testing::DoorRecord> second;
  for (int door = 1; door <= doors; ++door) {
    const std::string number = std::to_string(door);
    first.push_back({door, "Door " + number, "C" + number, "1"});
    second.push_back({door, "Door " + number, "D" + number, "2"});
  }
  std::reverse(second.begin(), second.end());
  return std::string(molven::view::testing::kHistoryHeader) +
         molven::view::testing::block(molven::view::testing::nightOf("2026-12-01"), first) +
         molven::view::testing::block(molven::view::testing::nightOf("2026-12-02"), second);
}

/// Reads a history of two runs whose second moves each of the board's doors (state.range(0) of
/// them) to another counter file and place: the time to hold is a few times the first run's alone.
void BM_EveryDoorMoved(benchmark::State& state) {
  const std::string text = everyDoorMoved(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    molven::view::DoorUsage usage(14);
    molven::view::HistoryReader reader(usage);
    reader.feed(text);
    benchmark::DoNotOptimize(usage.window().rows.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_EveryDoorMoved)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
