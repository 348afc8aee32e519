#pragma once
// The usual counter line, read in place from an input channel's buffer: the field reader's fast
// path for number fields. It takes a field only when the general rules would give the same Count
// and consume the same bytes; every other field is left, untouched, to the general path.

#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/channels.h"
#include "textio/text.h"
#include "textio/text_helpers.h"

namespace molven {

/// The length of the usual counter line at the start of `bytes` -- one to nine digits ended by
/// CR LF or by a comma, all of it within `bytes` -- with its value in `whole`; 0 when `bytes` does
/// not start with one: a sign, a space, a tenth digit, a lone CR or LF, a 0x1A, or a field that
/// runs to the end of `bytes`, where the general path refills.
inline std::size_t plainCountLength(std::span<const std::uint8_t> bytes, std::uint32_t& whole) {
  constexpr std::size_t kMaxDigits = 9;
  whole = 0;
  std::size_t at = 0;
  for (std::uint32_t digit; at < bytes.size() && (digit = bytes[at] - std::uint32_t{'0'}) <= 9;
       ++at) {
    whole = whole * 10 + digit;  // wraps harmlessly on a longer run of digits, which is not taken
  }
  if (at - 1 >= kMaxDigits) return 0;  // no digit (at - 1 wraps), or too many
  if (at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n') return at + 2;
  if (at < bytes.size() && bytes[at] == ',') return at + 1;
  return 0;
}

/// Takes the usual counter line at the channel's read position with its delimiter, sets `count`
/// to its Count (such a whole number is exact until its one rounding to single, as on the general
/// path) and gives true; takes nothing and gives false when the next field is not one.
inline bool takeBufferedPlainCount(Channel& channel, Count& count) {
  std::uint32_t whole = 0;
  const std::size_t length = plainCountLength(ChannelTable::bufferedBytes(channel), whole);
  if (length == 0) return false;
  ChannelTable::takeBufferedBytes(channel, length);
  count = static_cast<Count>(whole);
  return true;
}

/// Takes every usual counter line in a row from the channel's buffer, adding each to `sum` in
/// one single-precision addition (6 when the sum leaves the Count range) and keeping the last in
/// `last`; stops at the first field that is not one, or at the end of the buffer.
inline void addBufferedPlainCounts(Channel& channel, Count& sum, Count& last, const Where& where) {
  const std::span<const std::uint8_t> bytes = ChannelTable::bufferedBytes(channel);
  std::size_t taken = 0;
  for (std::uint32_t whole = 0;;) {
    const std::uint8_t* const at = bytes.data() + taken;
    std::size_t length = 3;
    if (bytes.size() - taken >= 3 && at[1] == '\r' && at[2] == '\n' &&
        (whole = at[0] - std::uint32_t{'0'}) <= 9) {
      // one digit and CR LF: the line every use of a door adds
    } else if ((length = plainCountLength(bytes.subspan(taken), whole)) == 0) {
      break;
    }
    taken += length;
    last = static_cast<Count>(whole);
    sum = storeCount(sum + last, where);
  }
  ChannelTable::takeBufferedBytes(channel, taken);
}

}  // namespace molven
