#include "textio/counter_line_sum.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textio/digit_lines.h"
#include "textio/failure.h"

namespace molven {
namespace {

using counter_text::everyByte;
using counter_text::kMaxDecimals;
using counter_text::load64;

constexpr std::uint32_t kMaxDigits = 9;
constexpr std::uint32_t kMaxPointedDigits = 7;

/// The bytes of a block: the line ends and the others as one bit each (bit i for byte i), and
/// whether it holds a mark anywhere.
struct BlockMasks {
  std::uint64_t lineFeeds = 0;
  std::uint64_t returns = 0;
  std::uint64_t others = 0;  ///< neither a digit, a line end nor a mark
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
  // '-', '.', '/' and the digits are the 13 bytes from '-' on; the first three are the marks
  const __m128i fromMinus = _mm_sub_epi8(part, _mm_set1_epi8('-'));
  marks = _mm_or_si128(marks, _mm_cmpeq_epi8(_mm_min_epu8(fromMinus, _mm_set1_epi8(2)), fromMinus));
  const __m128i line = _mm_cmpeq_epi8(_mm_min_epu8(fromMinus, _mm_set1_epi8(12)), fromMinus);
  masks.lineFeeds |= partBits<kPart>(lineFeeds);
  masks.returns |= partBits<kPart>(returns);
  return _mm_or_si128(_mm_or_si128(lineFeeds, returns), line);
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
#endif

BlockMasks scalarBlockMasks(const std::uint8_t* block) {
  BlockMasks masks;
  for (std::size_t at = 0; at < kBlockLength; ++at) {
    const std::uint64_t bit = std::uint64_t{1} << at;
    const std::uint8_t byte = block[at];
    if (byte == '\n') masks.lineFeeds |= bit;
    if (byte == '\r') masks.returns |= bit;
    const bool mark = byte == '-' || byte == '.' || byte == '/';
    masks.marks = masks.marks || mark;
    if (!isDigitByte(byte) && !(byte == '\n' || byte == '\r' || mark)) masks.others |= bit;
  }
  return masks;
}

/// The masks of the block at `block`, sorted a byte at a time when `byteByByte` (see
/// `readsByteByByte`).
BlockMasks blockMasks(const std::uint8_t* block, [[maybe_unused]] bool byteByByte) {
#if defined(__SSE2__)
  if (!byteByByte) return sse2BlockMasks(block);
#endif
  return scalarBlockMasks(block);
}

/// The running sum of a buffer's counter lines: exactly the sum of single-precision additions in
/// file order, held as an integer while that is exact. Small enough to live in registers: each
/// stretch of lines works on a copy and puts it back.
struct LineSum : RunningSum {
  Count* sumOut;
  Count* lastOut;
  const Where* where;

  LineSum(Count& sumIn, Count& lastIn, const Where& at)
      : RunningSum(runningSumFrom(sumIn, lastIn)), sumOut(&sumIn), lastOut(&lastIn), where(&at) {}

  /// Adds `times` lines of the whole number `line` as integers; false, adding nothing, when
  /// that would not be exact.
  bool addExactly(const CounterLine& line, std::size_t times = 1) {
    if (line.decimals != 0 || line.digits > kExactLimit) return false;
    const std::int64_t count = line.negative ? -std::int64_t{line.digits} : line.digits;
    const std::int64_t next = whole + count * static_cast<std::int64_t>(times);
    if (next < -kExactLimit || next > kExactLimit) return false;
    whole = next;
    last = static_cast<Count>(count);
    return true;
  }
  /// Leaves the integer sum for good: from here on each line is one single-precision addition.
  void leaveExact() {
    if (exact) sum = static_cast<Count>(whole);
    exact = false;
  }
  /// One single-precision addition; beyond the Count range fails with 6, the sum as it was.
  void addCount(Count count) {
    last = count;
    const Count next = sum + count;
    if (!(std::fabs(next) <= FLT_MAX)) failOverflow(sumOut, lastOut, *where, sum, count);
    sum = next;
  }
  /// Adds `times` lines that all hold `line`.
  void add(const CounterLine& line, std::size_t times = 1) {
    if (exact && addExactly(line, times)) return;
    leaveExact();
    const Count count = countOf(line);
    for (; times > 0; --times) addCount(count);
  }
  /// Puts the sum and the last line in the caller's place.
  void finish() const {
    *sumOut = exact ? static_cast<Count>(whole) : sum;
    *lastOut = last;
  }
  /// Fails with 6, the caller's sum as it was before the addition of `count`. Takes every value
  /// by copy, so that the running sum never has to leave the registers for it.
  [[noreturn, gnu::noinline, gnu::cold]] static void failOverflow(Count* sumOut, Count* lastOut,
                                                                  const Where& where, Count sum,
                                                                  Count count) {
    *sumOut = sum;
    *lastOut = count;
    raiseRunFailure(Failure::Overflow, where);
  }
};

/// What adding a line needs: its Count and, for a whole number within 2^24, that number.
struct LineCount {
  Count count;
  std::int32_t whole;
};

LineCount lineCountOf(const CounterLine& line) {
  const bool whole = line.decimals == 0 && line.digits <= kExactLimit;
  const auto digits = static_cast<std::int32_t>(line.digits);
  return {countOf(line), whole ? (line.negative ? -digits : digits) : LineTexts::kNotWhole};
}

/// Reads the block's next line, the one that ends at the first of `lineFeeds` and starts at
/// `start`, into `count` and moves past it; false, moving nowhere, when no line is left or the
/// next is not one that the block reading takes. A text read before is looked up in `texts`.
/// With `kShort` every line left holds a text of 1 to LineTexts::kLongest bytes.
template <bool kMarks, bool kShort>
[[gnu::always_inline]] inline bool nextLine(const std::uint8_t* at, std::uint64_t& lineFeeds,
                                            std::size_t returns, const std::uint8_t*& start,
                                            LineTexts& texts, LineCount& count) {
  if (lineFeeds == 0) return false;
  const std::uint8_t* const lineFeed = at + std::countr_zero(lineFeeds);
  const std::uint8_t* const textEnd = lineFeed - returns;
  const auto length = static_cast<std::size_t>(textEnd - start);
  CounterLine line;
  if (kShort || length - 1 < LineTexts::kLongest) {
    const std::uint64_t key = LineTexts::keyOf(textEnd, length);
    const LineTexts::Entry& entry = texts.find(key);
    if (entry.key != key) {
      if (!decodeCounterText<kMarks>(textEnd, length, line)) return false;
      texts.keep(key, line);
    }
    count = {entry.count, entry.whole};
  } else if (length == 8 && decodeCounterText<kMarks>(textEnd, length, line)) {
    count = lineCountOf(line);
  } else {
    return false;
  }
  start = lineFeed + 1;
  lineFeeds &= lineFeeds - 1;
  return true;
}

/// Adds the lines of the block at `at` that end in an LF (the block's lines all in LF, or all in
/// CR LF), eight bytes readable before `at`, up to the first that is not the text of a counter
/// line; gives where the next line starts (`at` when it took none).
template <bool kMarks, bool kShort>
const std::uint8_t* addLines(const std::uint8_t* at, std::uint64_t lineFeeds, std::size_t returns,
                             LineTexts& texts, LineSum& state) {
  // From a sum this far from the end of the Count range, the block's lines (at most 32, each
  // below 10^8) cannot reach it, so no addition needs the range check.
  constexpr Count kFarFromTheEnd = 0x1p100f;
  LineSum sum = state;
  const std::uint8_t* start = at;
  LineCount line;
  bool more = true;
  while (sum.exact &&
         (more = nextLine<kMarks, kShort>(at, lineFeeds, returns, start, texts, line))) {
    if (line.whole != LineTexts::kNotWhole) {
      const std::int64_t next = sum.whole + line.whole;
      if (next >= -kExactLimit && next <= kExactLimit) {
        sum.whole = next;
        sum.last = line.count;
        continue;
      }
    }
    sum.leaveExact();
    sum.addCount(line.count);
  }
  if (more && std::fabs(sum.sum) <= kFarFromTheEnd) {
    while (nextLine<kMarks, kShort>(at, lineFeeds, returns, start, texts, line)) {
      sum.last = line.count;
      sum.sum += line.count;
    }
  } else if (more) {
    while (nextLine<kMarks, kShort>(at, lineFeeds, returns, start, texts, line))
      sum.addCount(line.count);
  }
  state = sum;
  return start;
}

/// Adds the counter lines that end within the block at `at`, whose bytes `masks` sorts, up to
/// the first that the block reading does not take; eight bytes readable before `at`. Gives where
/// it stopped.
const std::uint8_t* addBlockLines(const std::uint8_t* at, const BlockMasks& masks, LineTexts& texts,
                                  LineSum& sum) {
  const std::uint64_t before = masks.others == 0
                                   ? ~std::uint64_t{0}
                                   : (std::uint64_t{1} << std::countr_zero(masks.others)) - 1;
  const std::uint64_t lineFeeds = masks.lineFeeds & before;
  if (lineFeeds == 0 || (lineFeeds & 1) != 0) return at;
  const std::uint64_t lines = (std::uint64_t{2} << (63 - std::countl_zero(lineFeeds))) - 1;
  const std::uint64_t returns = masks.returns & lines;
  if (returns != 0 && returns != lineFeeds >> 1) return at;
  const std::size_t returnLength = returns == 0 ? 0 : 1;
  if (shortTexts<LineTexts::kLongest>(lineFeeds, returns, lines)) {
    if (masks.marks) return addLines<true, true>(at, lineFeeds, returnLength, texts, sum);
    return addLines<false, true>(at, lineFeeds, returnLength, texts, sum);
  }
  if (masks.marks) return addLines<true, false>(at, lineFeeds, returnLength, texts, sum);
  return addLines<false, false>(at, lineFeeds, returnLength, texts, sum);
}

/// Adds the counter lines that end within the 64 bytes from `at` (fewer before `end`), up to the
/// first that the block reading does not take; gives where it stopped. The bytes around the
/// block are readable.
const std::uint8_t* addBlock(const std::uint8_t* at, const std::uint8_t* end, LineTexts& texts,
                             LineSum& sum, bool byteByByte) {
  BlockMasks masks = blockMasks(at, byteByByte);
  if (end - at < static_cast<std::ptrdiff_t>(kBlockLength)) {
    const std::uint64_t beyond = ~std::uint64_t{0} << (end - at);  // none of the buffer's bytes
    masks.lineFeeds &= ~beyond;
    masks.returns &= ~beyond;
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

bool counterTextCount(std::string_view raw, Count& count) {
  constexpr std::size_t kLongest = 10;  // a sign and nine digits
  if (raw.size() > kLongest) return false;
  std::uint8_t line[kLongest + 1];
  std::memcpy(line, raw.data(), raw.size());
  line[raw.size()] = '\n';
  CounterLine counterLine;
  if (counterLineLength({line, raw.size() + 1}, counterLine) != raw.size() + 1) return false;
  count = countOf(counterLine);
  return true;
}

void LineTexts::keep(std::uint64_t key, const CounterLine& line) {
  const LineCount count = lineCountOf(line);
  entries_[slotOf(key)] = {key, count.count, count.whole};
}

bool addBufferedCounterLines(Channel& channel, Count& sum, Count& last, LineTexts& texts,
                             const Where& where) {
  const std::span<const std::uint8_t> bytes = ChannelTable::bufferedBytes(channel);
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  LineSum lineSum(sum, last, where);
  const std::uint8_t* at = begin;
  bool digitLines = true;
  bool cut = false;
  const bool byteByByte = readsByteByByte();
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
    const std::uint8_t* next = digitLines ? addDigitLines(at, end, lineSum) : at;
    // a block the digit lines do not take tells that this buffer holds other lines
    digitLines = next != at;
    if (next == at) next = addBlock(at, end, texts, lineSum, byteByByte);
    if (next != at) {
      at = next;
      continue;
    }
    const std::size_t length = counterLineLength({at, end}, line);
    if (length == 0) break;
    lineSum.add(line);
    at += length;
  }
  lineSum.finish();
  ChannelTable::takeBufferedBytes(channel, static_cast<std::size_t>(at - begin));
  return cut || at == end;
}

}  // namespace molven
