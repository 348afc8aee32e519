// The LineWriter writing the plain bulletin's door line to a channel of 255 bytes.

#include <benchmark/benchmark.h>

#include "bulletins/listing.h"
#include "numbers/number_text.h"
#include "support/fake_host.h"
#include "textfiles/line_writer.h"
#include "textfiles/text_helpers.h"

namespace molven {
namespace {

// An in-memory host whose files take every write and keep none of it, so that a long run
// measures the writer and the channel, not a growing string.
class DiscardingHost : public testing::FakeHost {
 public:
  host::Transfer write(host::Handle, const std::uint8_t*, std::size_t size) override {
    return {size, host::Refusal::None};
  }
};

void BM_WriteBulletinDoorLine(benchmark::State& state) {
  DiscardingHost host;
  ChannelTable channels{host};
  LineWriter writer{channels, host};
  channels.openChannel("doors.txt", 3, 255, OpenMode::Output);
  const Text name = "Lanterns of the Old Mire";
  const Text line = spaceRun(kRowIndent) + name + doorNamePad(name);
  const Count count = 48213;
  for (auto _ : state) {
    writer.channel(3).text(line).number(count, ItemEnding::LineEnd);
  }
  channels.closeChannel(3);
  state.SetItemsProcessed(state.iterations());
  const std::size_t lineBytes = line.size() + displayForm(count).size() + 2;  // and CR LF
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(lineBytes));
}
BENCHMARK(BM_WriteBulletinDoorLine);

}  // namespace
}  // namespace molven
