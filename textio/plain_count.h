#pragma once
// The usual counter line, read in place from an input channel's buffer: the field reader's fast
// path for number fields. It takes a field only when the general rules would give the same Count
// and consume the same bytes; every other field is left, untouched, to the general path.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "textio/channels.h"
#include "textio/text.h"
#include "textio/number_helpers.h"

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

/// The number of lines after the three-byte line at `line` that repeat it byte for byte, all of
/// them before `end`: the bytes from `line` on are compared, eight at a time, with the bytes three
/// further on.
inline std::size_t repeatsOfLine(const std::uint8_t* line, const std::uint8_t* end) {
  const std::uint8_t* at = line;
  for (std::uint64_t word, next; end - (at + 3) >= 8; at += 8) {
    std::memcpy(&word, at, 8);
    std::memcpy(&next, at + 3, 8);
    if (word != next) break;
  }
  while (at + 3 < end && at[0] == at[3]) ++at;
  return static_cast<std::size_t>(at - line) / 3;
}

/// How much can still be added, in whole numbers, to `sum` with every addition exact: while the
/// sum and what is added are whole numbers within 2^24, single precision holds each partial sum
/// exactly, so adding them up as integers gives the same sum as adding them one at a time. -1
/// when `sum` is not a whole number within 2^24.
inline std::int64_t exactHeadroom(Count sum) {
  constexpr Count kExact = 0x1p24f;
  if (!(std::fabs(sum) <= kExact) || sum != std::trunc(sum)) return -1;
  return static_cast<std::int64_t>(std::min(kExact - sum, kExact));
}

/// Takes every usual counter line in a row from the channel's buffer, adding each to `sum` as one
/// single-precision addition would (6 when the sum leaves the Count range) and keeping the last
/// in `last`; stops at the first field that is not one, or at the end of the buffer. Whole
/// numbers are added up as integers while that is exact, and a run of the same one-digit line is
/// added in one step.
inline void addBufferedPlainCounts(Channel& channel, Count& sum, Count& last, const Where& where) {
  const std::span<const std::uint8_t> bytes = ChannelTable::bufferedBytes(channel);
  const std::uint8_t* const end = bytes.data() + bytes.size();
  const std::uint8_t* at = bytes.data();
  std::int64_t headroom = exactHeadroom(sum);
  std::int64_t added = 0;  // to `sum`, exactly
  for (std::uint32_t whole = 0;;) {
    std::size_t lines = 1;
    std::size_t length = 3;
    if (end - at >= 3 && at[1] == '\r' && at[2] == '\n' &&
        (whole = at[0] - std::uint32_t{'0'}) <= 9) {
      // one digit and CR LF: the line every use of a door adds, often many times over
      if (end - at >= 6 && at[3] == at[0]) lines += repeatsOfLine(at, end);
      length *= lines;
    } else if ((length = plainCountLength({at, end}, whole)) == 0) {
      break;
    }
    at += length;
    last = static_cast<Count>(whole);
    if (const std::int64_t amount = std::int64_t{whole} * static_cast<std::int64_t>(lines);
        amount <= headroom) {
      headroom -= amount;
      added += amount;
      continue;
    }
    sum = static_cast<Count>(sum + static_cast<double>(added));
    added = 0;
    for (; lines > 0; --lines) sum = storeCount(sum + last, where);
    headroom = exactHeadroom(sum);
  }
  sum = static_cast<Count>(sum + static_cast<double>(added));
  ChannelTable::takeBufferedBytes(channel, static_cast<std::size_t>(at - bytes.data()));
}

}  // namespace molven
