#include "counters/sum/field_runs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
#include "counters/sum/neon_bits.h"
#endif

#include "numbers/numeric_value.h"

namespace molven {
namespace {

/// How many bytes one look at the buffer sorts: a field's text is shorter.
constexpr std::size_t kWindowLength = 64;

/// The smallest size of a Count that an addition to a finite sum can take to infinity: the half
/// step above the largest single.
constexpr Count kLargestTakenCount = 0x1p103f;

/// The bytes of a window, one bit each (bit i for byte i).
struct RunMasks {
  std::uint64_t stops = 0;   ///< blank, comma, CR and LF: the bytes that end a field's text
  std::uint64_t others = 0;  ///< 0x00 (dropped from a field) and 0x1A (the end of the data)
};

#if defined(__SSE2__)
RunMasks sse2RunMasks(const std::uint8_t* window) {
  RunMasks masks;
#pragma GCC unroll 4
  for (int part = 0; part < static_cast<int>(kWindowLength / 16); ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * part));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\x1a')));
    const auto bitsOf = [part](__m128i hits) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
             << (16 * part);
    };
    masks.stops |= bitsOf(stops);
    masks.others |= bitsOf(others);
  }
  return masks;
}
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
RunMasks neonRunMasks(const std::uint8_t* window) {
  uint8x16_t stops[4];
  uint8x16_t others[4];
#pragma GCC unroll 4
  for (std::size_t part = 0; part < kWindowLength / 16; ++part) {
    const uint8x16_t bytes = vld1q_u8(window + 16 * part);
    stops[part] =
        vorrq_u8(vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(' ')), vceqq_u8(bytes, vdupq_n_u8(','))),
                 vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('\r')), vceqq_u8(bytes, vdupq_n_u8('\n'))));
    others[part] = vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(0)), vceqq_u8(bytes, vdupq_n_u8(0x1A)));
  }
  return {bitsOf(stops), bitsOf(others)};
}
#endif

RunMasks scalarRunMasks(const std::uint8_t* window) {
  RunMasks masks;
  for (std::size_t at = 0; at < kWindowLength; ++at) {
    const std::uint64_t bit = std::uint64_t{1} << at;
    const std::uint8_t byte = window[at];
    if (byte == ' ' || byte == ',' || byte == '\r' || byte == '\n') masks.stops |= bit;
    if (byte == 0x00 || byte == 0x1A) masks.others |= bit;
  }
  return masks;
}

/// The masks of the window at `window`, its bytes sorted the `way` given.
RunMasks runMasks(const std::uint8_t* window, [[maybe_unused]] SumWay way) {
#if defined(__SSE2__)
  if (way == SumWay::Vectors) return sse2RunMasks(window);
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
  if (way == SumWay::Vectors) return neonRunMasks(window);
#endif
  return scalarRunMasks(window);
}

/// Reads the text of `length` bytes at `start` by the general rules into `entry`, keyed `key`;
/// false, leaving `entry` as it was, when they fail on it or its Count is too large to take.
[[gnu::cold]] bool readText(const std::uint8_t* start, std::size_t length, std::uint64_t key,
                            FieldText& entry) {
  const std::optional<Count> count =
      countValueIfValid({reinterpret_cast<const char*>(start), length});
  if (!count || !(std::fabs(*count) < kLargestTakenCount)) return false;
  entry = FieldTexts::entryOf(key, *count);
  return true;
}

/// The entry of the longer text of `length` bytes at `start`: kept from before, or read and kept
/// when it is at most LongFieldTexts::kLongest bytes (else read into `scratch`); null when it is
/// left to the general rules.
[[gnu::noinline]] const FieldText* longEntryOf(const std::uint8_t* start, std::size_t length,
                                               LongFieldTexts& texts, FieldText& scratch) {
  if (length > LongFieldTexts::kLongest) {
    return readText(start, length, 0, scratch) ? &scratch : nullptr;
  }
  const LongFieldTexts::Key key = LongFieldTexts::keyOf(start, length);
  LongFieldTexts::Entry& kept = texts.slotOf(key);
  if (kept.key != key) {
    if (!readText(start, length, 0, kept.text)) return nullptr;
    kept.key = key;
  }
  return &kept.text;
}

/// The entry of the text [start, stop): kept from before, or read and kept (or read into
/// `scratch`); null when it is left to the general rules.
[[gnu::always_inline]] inline const FieldText* entryOf(const std::uint8_t* start,
                                                       const std::uint8_t* stop, FieldTexts& texts,
                                                       LongFieldTexts& longTexts,
                                                       FieldText& scratch) {
  const auto length = static_cast<std::size_t>(stop - start);
  if (length > FieldTexts::kLongest) [[unlikely]] {
    return longEntryOf(start, length, longTexts, scratch);
  }
  const std::uint64_t key = FieldTexts::keyOf(stop, length);
  FieldText& kept = texts.slotOf(key);
  if (kept.key != key) [[unlikely]] {
    if (!readText(start, length, key, kept)) return nullptr;
  }
  return &kept;
}

/// Moves `at` past blanks, not beyond `end`.
const std::uint8_t* pastBlanks(const std::uint8_t* at, const std::uint8_t* end) {
  while (at != end && *at == ' ') ++at;
  return at;
}

/// Where the last field that ends before `end` ends: after its last comma or LF (each of them
/// ends a field, as a field's or an empty one's delimiter or the LF after its CR), or `at` when
/// there is none.
const std::uint8_t* afterLastFieldEnd(const std::uint8_t* at, const std::uint8_t* end) {
  const std::uint8_t* after = end;
  while (after != at && after[-1] != ',' && after[-1] != '\n') --after;
  return after;
}

/// Whether the delimiters [from, to) after a field's text, up to the next text, end a field
/// that holds no text besides that field: a byte other than a blank after the blanks and the
/// delimiter (a comma, an LF, or a CR and the LF after it) that end that field.
bool holdEmptyField(const std::uint8_t* from, const std::uint8_t* to) {
  from = pastBlanks(from, to);
  if (from == to) return false;
  from += *from == '\r' && to - from >= 2 && from[1] == '\n' ? 2 : 1;
  return pastBlanks(from, to) != to;
}

/// Where the general rules take over from a text at `text` that the window leaves to them. A
/// text that starts with a 0x00 or a 0x1A may hold no byte before the end of the data, and a read
/// that meets it with only blanks before fails (62): so the blanks that start its field (after a
/// comma, a CR or an LF, or at `at`) are left to the rules with it. Blanks after a text taken end
/// that text's field and stay taken.
const std::uint8_t* handOver(const std::uint8_t* at, const std::uint8_t* text) {
  if (*text != 0x00 && *text != 0x1A) return text;
  const std::uint8_t* from = text;
  while (from != at && from[-1] == ' ') --from;
  const bool startsField = from == at || from[-1] == ',' || from[-1] == '\r' || from[-1] == '\n';
  return startsField ? from : text;
}

}  // namespace

RunsTaken addFieldRuns(const std::uint8_t* at, const std::uint8_t* end, FieldTexts& texts,
                       LongFieldTexts& longTexts, RunningSum& state, SumWay way) {
  const std::uint8_t* const until = afterLastFieldEnd(at, end);
  RunningSum sum = state;
  const std::uint8_t* lastStop = nullptr;  // the end of the last text taken, if any
  const std::uint8_t* window = at;
  const std::uint8_t* next = until;  // the first field left
  FieldText scratch;                 // the entry of a text too long to keep
  while (window != until) {
    const auto left = static_cast<std::size_t>(until - window);
    const RunMasks masks = runMasks(window, way);
    const std::uint64_t inside =
        left >= kWindowLength ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    const std::uint64_t others = masks.others & inside;
    // a text with a 0x00 or a 0x1A in it is not ended within the window
    const std::uint64_t usable = others == 0 ? inside : inside & ((others & (0 - others)) - 1);
    const std::uint64_t textBytes = ~masks.stops & inside;
    std::uint64_t starts = textBytes & ~(textBytes << 1);
    std::uint64_t stops = masks.stops & (textBytes << 1) & usable;  // the first after each text
    // each stop ends the text of the start before it: the texts the window ends come first
    for (; stops != 0; starts &= starts - 1, stops &= stops - 1) {
      const int start = std::countr_zero(starts);
      const int stop = std::countr_zero(stops);
      const FieldText* const entry =
          entryOf(window + start, window + stop, texts, longTexts, scratch);
      if (entry == nullptr) [[unlikely]] {
        next = window + start;
        break;
      }
      lastStop = window + stop;
      sum.addCount(entry->count, entry->whole);
    }
    if (next != until) break;
    if (starts == 0) {
      window += std::min(left, kWindowLength);
    } else if (const int start = std::countr_zero(starts); start != 0) {
      window += start;  // a text the window does not end: read from its start
    } else {
      next = window;  // a text that no window ends
      break;
    }
  }
  if (next != until) next = handOver(at, next);
  // the last field read is the last text taken, or an empty field after it
  const bool empty =
      lastStop != nullptr ? holdEmptyField(lastStop, next) : pastBlanks(at, next) != next;
  if (empty) sum.last = 0;
  state = sum;
  return {next, next == until};
}

}  // namespace molven
