// The viewer's reading of a door history: ten years of nightly runs of a board of 255 doors
// (930,750 records, some 66 MB), written once to a scratch file and read as molven-view reads it,
// in 64 KB blocks through the history reader into the uses of the last 14 days. One iteration is
// one whole file; the figure to hold is under a second.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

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

}  // namespace
