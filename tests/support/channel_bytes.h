#pragma once
// What is left to read on an input channel, for tests.

#include "textfiles/channels.h"

namespace molven::testing {

/// Every byte left on input channel `number`, taken one by one up to the end of its data.
inline Text bytesLeft(ChannelTable& channels, std::int16_t number) {
  InputChannel& channel = channels.channelForReading(number);
  Text bytes;
  for (int b; (b = channels.readByte(channel, Where::current())) != kEndOfData;) {
    bytes += static_cast<char>(b);
  }
  return bytes;
}

}  // namespace molven::testing
