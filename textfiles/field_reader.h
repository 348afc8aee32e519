#pragma once
// Reading fields from input channels. A file is one stream of bytes in which fields are
// separated by commas and line ends; a read consumes exactly its field and its delimiter.
//
// Text fields end at a comma or a CR (with the LF after it); a lone LF does not end a text field
// and is dropped. Leading spaces and tabs and trailing spaces are dropped; a quoted field keeps
// everything between its quotes. Number fields also end at a space, and a lone LF ends them as a
// CR does. A raw field longer than 32,766 bytes fails with 5; a read that meets the end of the
// data before any byte but spaces fails with 62.

#include <cstdint>

#include "core/values.h"
#include "textfiles/channels.h"

namespace molven {

/// The longest raw field a read accepts.
inline constexpr std::size_t kMaxFieldLength = 32766;

/// The next text field of an input channel.
Text readTextField(ChannelTable& channels, std::int16_t channel,
                   const Where& where = Where::current());

/// The next number field of an input channel, as a Count, read byte by byte by the general rules;
/// a field that holds no number is 0.
Count readNumberField(ChannelTable& channels, std::int16_t channel,
                      const Where& where = Where::current());

/// The next number field of an open input channel, read as `readNumberField` reads it.
Count readNumberField(ChannelTable& channels, InputChannel& open, const Where& where);

/// True when the channel's data has ended; looks one byte ahead and consumes nothing.
inline bool atEndOfFile(ChannelTable& channels, std::int16_t channel,
                        const Where& where = Where::current()) {
  return channels.peekByte(channels.channelForEndTest(channel, where), where) == kEndOfData;
}

}  // namespace molven
