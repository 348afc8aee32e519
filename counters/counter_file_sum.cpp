#include "counters/counter_file_sum.h"

#include <algorithm>

#include "numbers/number_helpers.h"
#include "textfiles/field_reader.h"

namespace molven {
namespace {

/// The most bytes the general rules read before the block reading tries again: more than any
/// buffer, so that only a refill ends such a stretch.
constexpr std::size_t kLongestStretch = 2 * kInputBlockLength;

}  // namespace

void addNumberFields(ChannelTable& channels, std::int16_t channel, Count& sum, Count& last,
                     const Where& where, SumWay way) {
  InputChannel& open = channels.channelForEndTest(channel, where);
  BufferedCounterSum buffered(way);
  std::size_t stretch = kBytesLeftToRules;
  for (;;) {
    const TakenBytes taken = buffered.add(ChannelTable::bufferedBytes(open), sum, last);
    ChannelTable::takeBufferedBytes(open, taken.length);
    if (taken.wantsRefill && channels.refillKeepingUnread(open, where)) continue;
    // the fields after one it cannot take are read by the general rules, up to the next refill or
    // `stretch` bytes further on, so that no stretch of other fields is looked at twice; while the
    // block reading takes less than the general rules read before it, the stretch doubles, so that
    // a file of other shapes throughout is read by the general rules alone
    stretch = taken.length < stretch ? std::min(2 * stretch, kLongestStretch) : kBytesLeftToRules;
    const std::uint64_t offset = open.fileOffset;  // moves with each refill
    const std::size_t stopped = open.position;
    do {
      if (channels.peekByte(open, where) == kEndOfData) return;
      last = readNumberField(channels, open, where);
      sum = storeCount(sum + last, where);
    } while (open.fileOffset == offset && open.position < stopped + stretch);
  }
}

}  // namespace molven
