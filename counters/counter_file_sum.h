#pragma once
// The sum of a counter file: every number field of its channel, to the end of its data.

#include <cstdint>

#include "counters/sum/counter_sum.h"
#include "textfiles/channels.h"

namespace molven {

/// Reads every number field of an input channel up to the end of its data, as a loop of
/// `atEndOfFile` and `readNumberField` would: each field is added to `sum` in one single-precision
/// addition (6 when the sum leaves the Count range) and kept in `last`. The fields are summed
/// straight from the channel's buffer (counters/sum/counter_sum.h) the `way` given, the few it
/// leaves by the general rules.
void addNumberFields(ChannelTable& channels, std::int16_t channel, Count& sum, Count& last,
                     const Where& where = Where::current(), SumWay way = kFastestSumWay);

}  // namespace molven
