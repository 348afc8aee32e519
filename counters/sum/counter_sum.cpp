#include "counters/sum/counter_sum.h"

#include <bit>
#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
#include "counters/sum/neon_bits.h"
#endif

#include "counters/sum/counter_text.h"
#include "counters/sum/digit_lines.h"
#include "counters/sum/field_runs.h"
#include "textfiles/channels.h"

namespace molven {
namespace {

using counter_text::everyByte;
using counter_text::kMaxDecimals;
using counter_text::load64;

constexpr std::uint32_t kMaxDigits = 9;
constexpr std::uint32_t kMaxPointedDigits = 7;
/// The longest text of a block whose lines are all known short: one byte less than a key holds.
constexpr std::size_t kShortText = FieldTexts::kLongest - 1;

/// The bytes of a block: the line ends, the commas and the others as one bit each (bit i for
/// byte i), and whether it holds a mark anywhere.
struct BlockMasks {
  std::uint64_t lineFeeds = 0;
  std::uint64_t returns = 0;
  std::uint64_t commas = 0;
  std::uint64_t others = 0;  ///< neither a digit, a line end, a comma nor a mark
  bool marks = false;        ///< a '-', '.' or '/' (the bytes a counter line's text checks)
};

#if defined(__SSE2__)
/// The bits of the 16 bytes of part `kPart` of a block that `hits` marks, at their place in it.
template <int kPart>
[[gnu::always_inline]] inline std::uint64_t partBits(__m128i hits) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * kPart);
}

/// Adds the line ends of the 16 bytes at `block + 16 * kPart` to `masks`, bit i for byte i of
/// the block; gathers its marks into `marks` and gives which of its bytes a line may hold.
template <int kPart>
[[gnu::always_inline]] inline __m128i addPartMasks(const std::uint8_t* block, BlockMasks& masks,
                                                   __m128i& marks) {
  const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * kPart));
  const __m128i lineFeeds = _mm_cmpeq_epi8(part, _mm_set1_epi8('\n'));
  const __m128i returns = _mm_cmpeq_epi8(part, _mm_set1_epi8('\r'));
  const __m128i commas = _mm_cmpeq_epi8(part, _mm_set1_epi8(','));
  // '-', '.', '/' and the digits are the 13 bytes from '-' on; the first three are marks
  const __m128i fromMinus = _mm_sub_epi8(part, _mm_set1_epi8('-'));
  const __m128i signs = _mm_cmpeq_epi8(_mm_min_epu8(fromMinus, _mm_set1_epi8(2)), fromMinus);
  marks = _mm_or_si128(marks, signs);
  const __m128i line = _mm_cmpeq_epi8(_mm_min_epu8(fromMinus, _mm_set1_epi8(12)), fromMinus);
  masks.lineFeeds |= partBits<kPart>(lineFeeds);
  masks.returns |= partBits<kPart>(returns);
  masks.commas |= partBits<kPart>(commas);
  const __m128i ends = _mm_or_si128(_mm_or_si128(lineFeeds, returns), commas);
  return _mm_or_si128(ends, line);
}

BlockMasks sse2BlockMasks(const std::uint8_t* block) {
  BlockMasks masks;
  __m128i marks = _mm_setzero_si128();
  const __m128i line0 = addPartMasks<0>(block, masks, marks);
  const __m128i line1 = addPartMasks<1>(block, masks, marks);
  const __m128i line2 = addPartMasks<2>(block, masks, marks);
  const __m128i line3 = addPartMasks<3>(block, masks, marks);
  masks.marks = _mm_movemask_epi8(marks) != 0;
  // most blocks hold nothing but lines: one look tells, and only the others sort their bytes
  const __m128i all = _mm_and_si128(_mm_and_si128(line0, line1), _mm_and_si128(line2, line3));
  if (_mm_movemask_epi8(all) != 0xFFFF) {
    masks.others =
        ~(partBits<0>(line0) | partBits<1>(line1) | partBits<2>(line2) | partBits<3>(line3));
  }
  return masks;
}
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
BlockMasks neonBlockMasks(const std::uint8_t* block) {
  uint8x16_t lineFeeds[4];
  uint8x16_t returns[4];
  uint8x16_t commas[4];
  uint8x16_t line[4];  // the bytes a line may hold
  uint8x16_t marks = vdupq_n_u8(0);
#pragma GCC unroll 4
  for (std::size_t part = 0; part < kBlockLength / 16; ++part) {
    const uint8x16_t bytes = vld1q_u8(block + 16 * part);
    lineFeeds[part] = vceqq_u8(bytes, vdupq_n_u8('\n'));
    returns[part] = vceqq_u8(bytes, vdupq_n_u8('\r'));
    commas[part] = vceqq_u8(bytes, vdupq_n_u8(','));
    // '-', '.', '/' and the digits are the 13 bytes from '-' on; the first three are marks
    const uint8x16_t fromMinus = vsubq_u8(bytes, vdupq_n_u8('-'));
    marks = vorrq_u8(marks, vcleq_u8(fromMinus, vdupq_n_u8(2)));
    const uint8x16_t ends = vorrq_u8(vorrq_u8(lineFeeds[part], returns[part]), commas[part]);
    line[part] = vorrq_u8(ends, vcleq_u8(fromMinus, vdupq_n_u8(12)));
  }
  BlockMasks masks;
  masks.lineFeeds = bitsOf(lineFeeds);
  masks.returns = bitsOf(returns);
  masks.commas = bitsOf(commas);
  masks.marks = vmaxvq_u8(marks) != 0;
  // most blocks hold nothing but lines: one look tells, and only the others sort their bytes
  const uint8x16_t all = vandq_u8(vandq_u8(line[0], line[1]), vandq_u8(line[2], line[3]));
  if (vminvq_u8(all) != 0xFF) masks.others = ~bitsOf(line);
  return masks;
}
#endif

BlockMasks scalarBlockMasks(const std::uint8_t* block) {
  BlockMasks masks;
  for (std::size_t at = 0; at < kBlockLength; ++at) {
    const std::uint64_t bit = std::uint64_t{1} << at;
    const std::uint8_t byte = block[at];
    if (byte == '\n') masks.lineFeeds |= bit;
    if (byte == '\r') masks.returns |= bit;
    if (byte == ',') masks.commas |= bit;
    const bool mark = byte == '-' || byte == '.' || byte == '/';
    masks.marks = masks.marks || mark;
    const bool ends = byte == '\n' || byte == '\r' || byte == ',';
    if (!isDigitByte(byte) && !(ends || mark)) {
      masks.others |= bit;
    }
  }
  return masks;
}

/// The masks of the block at `block`, its bytes sorted the `way` given.
BlockMasks blockMasks(const std::uint8_t* block, [[maybe_unused]] SumWay way) {
#if defined(__SSE2__)
  if (way == SumWay::Vectors) return sse2BlockMasks(block);
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
  if (way == SumWay::Vectors) return neonBlockMasks(block);
#endif
  return scalarBlockMasks(block);
}

}  // namespace

namespace {

/// The running sum of a buffer's counter lines: exactly the sum of single-precision additions in
/// file order, held as an integer while that is exact. No addition of a counter line (below 10^9)
/// to a finite sum reaches infinity: that takes an addend of 2^103.
struct LineSum : RunningSum {
  /// Adds `times` lines of the whole number `line` as integers; false, adding nothing, when
  /// that would not be exact.
  bool addExactly(const CounterLine& line, std::size_t times) {
    if (line.decimals != 0 || line.digits > kExactLimit) return false;
    const std::int64_t count = line.negative ? -std::int64_t{line.digits} : line.digits;
    const std::int64_t next = whole + count * static_cast<std::int64_t>(times);
    if (next < -kExactLimit || next > kExactLimit) return false;
    whole = next;
    last = static_cast<Count>(count);
    return true;
  }
  /// Adds `times` lines that all hold `line`.
  void add(const CounterLine& line, std::size_t times = 1) {
    if (exact && addExactly(line, times)) return;
    leaveExact();
    const Count count = countOf(line);
    last = count;
    for (; times > 0; --times) sum += count;
  }
};

/// Reads the block's next line, the one that ends at the first of `lineFeeds` (an LF or a comma)
/// and starts at `start`, into `entry` and moves past it; false, moving nowhere, when no line is
/// left or the next is not one that the block reading takes. A text read before is looked up in
/// `texts`. With `kShort` every line left holds 1 to kShortText bytes before its line end.
template <bool kMarks, bool kShort>
[[gnu::always_inline]] inline bool nextLine(const std::uint8_t* at, std::uint64_t& lineFeeds,
                                            std::size_t returns, const std::uint8_t*& start,
                                            FieldTexts& texts, FieldText& entry) {
  if (lineFeeds == 0) return false;
  const std::uint8_t* const lineFeed = at + std::countr_zero(lineFeeds);
  const std::uint8_t* const textEnd = lineFeed - returns;
  const auto length = static_cast<std::size_t>(textEnd - start);
  CounterLine line;
  if (kShort || length - 1 < FieldTexts::kLongest) {
    const std::uint64_t key = FieldTexts::keyOf(textEnd, length);
    FieldText& kept = texts.slotOf(key);
    if (kept.key != key) {
      if (!decodeCounterText<kMarks>(textEnd, length, line)) return false;
      kept = FieldTexts::entryOf(key, countOf(line));
    }
    entry = kept;
  } else {
    return false;
  }
  start = lineFeed + 1;
  lineFeeds &= lineFeeds - 1;
  return true;
}

/// Adds the lines of the block at `at` that end in an LF or a comma (the block's lines all in LF
/// or a comma, or all in CR LF), eight bytes readable before `at`, up to the first that is not
/// the text of a counter line; gives where the next line starts (`at` when it took none).
template <bool kMarks, bool kShort>
const std::uint8_t* addLines(const std::uint8_t* at, std::uint64_t lineFeeds, std::size_t returns,
                             FieldTexts& texts, LineSum& state) {
  LineSum sum = state;  // in registers while the block's lines are added
  const std::uint8_t* start = at;
  FieldText line;
  bool more = true;
  while (sum.exact &&
         (more = nextLine<kMarks, kShort>(at, lineFeeds, returns, start, texts, line))) {
    sum.addCount(line.count, line.whole);
  }
  // once it has left the integer sum, each line is one single-precision addition
  while (more && nextLine<kMarks, kShort>(at, lineFeeds, returns, start, texts, line)) {
    sum.last = line.count;
    sum.sum += line.count;
  }
  state = sum;
  return start;
}

/// Adds the counter lines that end within the block at `at`, whose bytes `masks` sorts, up to
/// the first that the block reading does not take; eight bytes readable before `at`. Gives where
/// it stopped.
const std::uint8_t* addBlockLines(const std::uint8_t* at, const BlockMasks& masks,
                                  FieldTexts& texts, LineSum& sum) {
  // fields ended by commas are taken in a block without CR LF lines, else one by one
  const std::uint64_t commas = masks.returns == 0 ? masks.commas : 0;
  const std::uint64_t others = masks.others | (masks.commas & ~commas);
  const std::uint64_t before =
      others == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << std::countr_zero(others)) - 1;
  const std::uint64_t lineFeeds = (masks.lineFeeds | commas) & before;
  if (lineFeeds == 0 || (lineFeeds & 1) != 0) return at;
  const std::uint64_t lines = (std::uint64_t{2} << (63 - std::countl_zero(lineFeeds))) - 1;
  const std::uint64_t returns = masks.returns & lines;
  if (returns != 0 && returns != lineFeeds >> 1) return at;
  const std::size_t returnLength = returns == 0 ? 0 : 1;
  if (shortTexts<kShortText>(lineFeeds, returns, lines)) {
    if (masks.marks) return addLines<true, true>(at, lineFeeds, returnLength, texts, sum);
    return addLines<false, true>(at, lineFeeds, returnLength, texts, sum);
  }
  if (masks.marks) return addLines<true, false>(at, lineFeeds, returnLength, texts, sum);
  return addLines<false, false>(at, lineFeeds, returnLength, texts, sum);
}

/// Adds the counter lines that end within the 64 bytes from `at` (fewer before `end`), up to the
/// first that the block reading does not take; gives where it stopped. The bytes around the
/// block are readable.
const std::uint8_t* addBlock(const std::uint8_t* at, const std::uint8_t* end, FieldTexts& texts,
                             LineSum& sum, SumWay way) {
  BlockMasks masks = blockMasks(at, way);
  if (end - at < static_cast<std::ptrdiff_t>(kBlockLength)) {
    const std::uint64_t beyond = ~std::uint64_t{0} << (end - at);  // none of the buffer's bytes
    masks.lineFeeds &= ~beyond;
    masks.returns &= ~beyond;
    masks.commas &= ~beyond;
    masks.others |= beyond;
  }
  return addBlockLines(at, masks, texts, sum);
}

/// The length of a one-digit line at `at` (2 with LF, 3 with CR LF) that the
/// next line repeats; 0 when there is none.
std::size_t repeatedDigitLineLength(const std::uint8_t* at, const std::uint8_t* end) {
  if (end - at < 6 || !isDigitByte(at[0])) return 0;
  const std::size_t length = at[1] == '\n' ? 2 : (at[1] == '\r' && at[2] == '\n') ? 3 : 0;
  if (length == 0 || std::memcmp(at, at + length, length) != 0) return 0;
  return length;
}

/// How many times the `length` bytes at `line` repeat right after it, before
/// `end`: the bytes from `line` on are compared, eight at a time, with the
/// bytes `length` further on.
std::size_t repeatsOf(const std::uint8_t* line, std::size_t length, const std::uint8_t* end) {
  const std::uint8_t* at = line;
  while (end - (at + length) >= 8 && load64(at) == load64(at + length)) at += 8;
  while (at + length < end && at[0] == at[length]) ++at;
  return static_cast<std::size_t>(at - line) / length;
}

}  // namespace

std::size_t counterLineLength(std::span<const std::uint8_t> bytes, CounterLine& line) {
  const std::uint8_t* at = bytes.data();
  const std::uint8_t* const end = at + bytes.size();
  line = CounterLine{};
  while (at < end && *at == ' ') ++at;  // the blanks before a number field are no part of it
  line.negative = at < end && *at == '-';
  at += line.negative;
  std::uint32_t digits = 0;
  bool point = false;
  for (; at < end; ++at) {
    if (isDigitByte(*at)) {
      if (++digits > kMaxDigits) return 0;
      line.digits = line.digits * 10 + (*at - std::uint32_t{'0'});
      line.decimals += point;
    } else if (*at == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || (point && (digits > kMaxPointedDigits || line.decimals > kMaxDecimals))) {
    return 0;
  }
  while (at < end && *at == ' ') ++at;  // a blank ends it, and the blanks before its delimiter go
  std::size_t delimiter = 0;
  if (end - at >= 1 && (*at == '\n' || *at == ',')) {
    delimiter = 1;
  } else if (end - at >= 2 && at[0] == '\r' && at[1] == '\n') {
    delimiter = 2;
  } else {
    return 0;
  }
  return static_cast<std::size_t>(at - bytes.data()) + delimiter;
}

TakenBytes BufferedCounterSum::add(std::span<const std::uint8_t> bytes, Count& sum, Count& last) {
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  LineSum lineSum{runningSumFrom(sum, last)};
  const std::uint8_t* at = begin;
  bool digitLines = true;
  bool cut = false;
  while (at != end) {
    const auto left = static_cast<std::size_t>(end - at);
    // a last line the buffer cuts short is read whole after the refill that keeps it
    cut = left < kLongestUnreadKept && std::memchr(at, '\n', left) == nullptr;
    if (cut) break;
    CounterLine line;
    if (const std::size_t length = lineSum.exact ? repeatedDigitLineLength(at, end) : 0) {
      counterLineLength({at, end}, line);
      const std::size_t times = 1 + repeatsOf(at, length, end);
      lineSum.add(line, times);
      at += length * times;
      continue;
    }
    const std::uint8_t* next = digitLines ? addDigitLines(at, end, lineSum, way_) : at;
    // a block the digit lines do not take tells that this buffer holds other lines
    digitLines = next != at;
    if (next == at) next = addBlock(at, end, texts_, lineSum, way_);
    if (next != at) {
      at = next;
      continue;
    }
    // the rest goes field by field, each by its text, to the first field left to the general
    // rules or a last one the buffer may cut short
    const RunsTaken runs = addFieldRuns(at, end, texts_, longTexts_, lineSum, way_);
    at = runs.next;
    cut = runs.atEnd && static_cast<std::size_t>(end - at) < kLongestUnreadKept;
    break;
  }
  sum = lineSum.count();
  last = lineSum.last;
  return {static_cast<std::size_t>(at - begin), cut || at == end};
}

}  // namespace molven
