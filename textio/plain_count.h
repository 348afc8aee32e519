#pragma once
// The usual counter line, read in place from an input channel's buffer: the field reader's fast
// path for number fields. It takes a field only when the general rules would give the same Count
// and consume the same bytes; every other field is left, untouched, to the general path.

#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/channels.h"
#include "textio/text.h"

namespace molven {

/// One to nine digits ended by CR LF or by a comma, all of them already in the channel's buffer:
/// takes the field with its delimiter, sets `count` to its Count (such a whole number is exact
/// until its one rounding to single, as on the general path) and gives true. Takes nothing and
/// gives false otherwise: a sign, a space, a tenth digit, a lone CR or LF, a 0x1A, or a field that
/// runs to the end of the buffer, where the general path refills.
inline bool takeBufferedPlainCount(Channel& channel, Count& count) {
  constexpr std::size_t kMaxDigits = 9;
  const std::span<const std::uint8_t> bytes = ChannelTable::bufferedBytes(channel);
  std::uint32_t whole = 0;  // wraps harmlessly on a longer run of digits, which is not taken
  std::size_t at = 0;
  for (std::uint32_t digit; at < bytes.size() && (digit = bytes[at] - std::uint32_t{'0'}) <= 9;
       ++at) {
    whole = whole * 10 + digit;
  }
  if (at - 1 >= kMaxDigits) return false;  // no digit (at - 1 wraps), or too many
  if (at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n') {
    ChannelTable::takeBufferedBytes(channel, at + 2);
  } else if (at < bytes.size() && bytes[at] == ',') {
    ChannelTable::takeBufferedBytes(channel, at + 1);
  } else {
    return false;
  }
  count = static_cast<Count>(whole);
  return true;
}

}  // namespace molven
