#pragma once
// The Counts of the number-field texts a counter file's sum has read before, by their bytes,
// private to the buffered counter sum (counter_sum.h): a counter file holds few distinct texts,
// and a text seen before is not read again.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/values.h"
#include "counters/sum/counter_text.h"
#include "counters/sum/running_sum.h"

namespace molven {

/// A text read before: its key (`FieldTexts::keyOf`; 0 for none), the Count the general rules
/// give it as a number field and, when that Count is a whole number within 2^24, that number
/// (else kNotWhole).
struct FieldText {
  std::uint64_t key = 0;
  Count count = 0;
  std::int32_t whole = 0;
};

/// The short texts read before, by key: a text of up to kLongest bytes, none of them a 0x00, with
/// zeros above it (which tell its length). A slot holds the last text that fell in it.
class FieldTexts {
 public:
  static constexpr std::size_t kLongest = 8;

  /// The key of the text of `length` bytes (1 to kLongest) before `end`, eight bytes readable
  /// before `end`.
  static std::uint64_t keyOf(const std::uint8_t* end, std::size_t length) {
    // the text, zeros above it: a shift by 64 - 8 * length, taken modulo 64 as the machine does
    return counter_text::load64(end - 8) >> ((0 - 8 * length) & 63);
  }
  /// The entry of `key` with `count`, its whole number worked out.
  static FieldText entryOf(std::uint64_t key, Count count) {
    const bool whole =
        std::fabs(count) <= static_cast<Count>(kExactLimit) && count == std::trunc(count);
    return {key, count, whole ? static_cast<std::int32_t>(count) : kNotWhole};
  }
  /// The slot that the text of `key` falls in: it holds that text when its key is `key`.
  FieldText& slotOf(std::uint64_t key) {
    constexpr int kSlotBits = std::countr_zero(std::tuple_size_v<decltype(entries_)>);
    return entries_[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits))];
  }

 private:
  std::array<FieldText, 4096> entries_{};
};

/// The longer texts read before, by their bytes: texts of more than FieldTexts::kLongest and at
/// most kLongest bytes, none of them a 0x00, each with zeros above it in its words. A slot holds
/// the last text that fell in it.
class LongFieldTexts {
 public:
  static constexpr std::size_t kLongest = 32;
  static constexpr std::size_t kWords = kLongest / 8;

  /// A text's bytes in words, the first byte in the lowest byte of the first word, zeros above it.
  using Key = std::array<std::uint64_t, kWords>;
  /// A longer text read before; an empty key for none.
  struct Entry {
    Key key{};
    FieldText text;
  };

  /// The key of the text of `length` bytes (more than FieldTexts::kLongest, at most kLongest) at
  /// `start`, kLongest bytes readable from `start`.
  static Key keyOf(const std::uint8_t* start, std::size_t length) {
    const Key& kept = kKeptBytes[length];
    Key key;
    for (std::size_t word = 0; word < kWords; ++word) {
      key[word] = counter_text::load64(start + 8 * word) & kept[word];
    }
    return key;
  }
  /// The slot that the text of `key` falls in: it holds that text when its key is `key`.
  Entry& slotOf(const Key& key) {
    constexpr int kSlotBits = std::countr_zero(std::tuple_size_v<decltype(entries_)>);
    const std::uint64_t mixed =
        key[0] ^ std::rotl(key[1], 17) ^ std::rotl(key[2], 31) ^ std::rotl(key[3], 47);
    return entries_[static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits))];
  }

 private:
  /// For each length, the bytes of a text of that length in its key's words: all ones.
  static constexpr std::array<Key, kLongest + 1> kKeptBytes = [] {
    std::array<Key, kLongest + 1> kept{};
    for (std::size_t length = 0; length <= kLongest; ++length) {
      for (std::size_t byte = 0; byte < length; ++byte) {
        kept[length][byte / 8] |= std::uint64_t{0xFF} << (8 * (byte % 8));
      }
    }
    return kept;
  }();

  std::array<Entry, 256> entries_{};
};

}  // namespace molven
