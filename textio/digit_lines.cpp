#include "textio/digit_lines.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace molven {
namespace {

/// Whether the sum can take a block's lines without a check: in single precision always (a line
/// below 10^4 takes no finite single beyond the largest, whose half step is 2^103), as integers
/// when at most 32 lines of at most kDigitLineDigits digits, of either sign, keep it within 2^24.
bool takesBlock(const RunningSum& sum) {
  constexpr std::int64_t kLargestBlock = 32 * 9999;
  return !sum.exact ||
         (sum.whole + kLargestBlock <= kExactLimit && sum.whole - kLargestBlock >= -kExactLimit);
}

/// For each byte of a 64-byte block, the whole number that the digits ending at it spell, the
/// last kDigitLineDigits of them at most, as two parts: the last two digits and the two before them
/// (0 for a byte that is not a digit; the bytes before the block count as none).
struct DigitRuns {
  std::uint8_t lastTwo[kBlockLength];
  std::uint8_t twoBefore[kBlockLength];

  std::uint32_t valueAt(std::size_t at) const { return lastTwo[at] + 100u * twoBefore[at]; }
};

/// The bytes of a block that the reading of digit lines sorts out: the digits and the line ends,
/// one bit each (bit i for byte i): narrower, and so cheaper here, than the masks the texts' way
/// sorts a block into (line ends, marks and other bytes).
struct DigitBlock {
  std::uint64_t lineFeeds = 0;
  std::uint64_t returns = 0;
  std::uint64_t digits = 0;
};

/// Sorting a block's bytes and reading its digit runs a byte at a time, with no vectors.
struct ScalarBlocks {
  /// The digit runs of the block at `at`, whose bytes are digits, line ends and 0x00 only.
  static void readDigitRuns(const std::uint8_t* at, DigitRuns& runs) {
    // a byte's digit value and whether it is a digit, the bytes before the block none
    const auto digitAt = [at](std::size_t index, std::size_t back) -> std::uint8_t {
      return back <= index && isDigitByte(at[index - back]) ? at[index - back] - '0' : 0;
    };
    const auto isDigitAt = [at](std::size_t index, std::size_t back) {
      return back <= index && isDigitByte(at[index - back]);
    };
    for (std::size_t index = 0; index < kBlockLength; ++index) {
      runs.lastTwo[index] = static_cast<std::uint8_t>(digitAt(index, 0) + 10 * digitAt(index, 1));
      runs.twoBefore[index] =
          isDigitAt(index, 1) && isDigitAt(index, 2)
              ? static_cast<std::uint8_t>(digitAt(index, 2) + 10 * digitAt(index, 3))
              : 0;
    }
  }

  /// The digits and line ends of the block at `at`.
  static DigitBlock digitBlockOf(const std::uint8_t* at) {
    DigitBlock block;
    for (std::size_t index = 0; index < kBlockLength; ++index) {
      const std::uint64_t bit = std::uint64_t{1} << index;
      if (at[index] == '\n') block.lineFeeds |= bit;
      if (at[index] == '\r') block.returns |= bit;
      if (isDigitByte(at[index])) block.digits |= bit;
    }
    return block;
  }
};

#if defined(__SSE2__)
/// Sorting a block's bytes and reading its digit runs with SSE2, 16 bytes at a time.
struct Sse2Blocks {
  /// The digit runs of the block at `at`, whose bytes are digits, line ends and 0x00 only.
  static void readDigitRuns(const std::uint8_t* at, DigitRuns& runs) {
    __m128i previousPairs = _mm_setzero_si128();
#pragma GCC unroll 4
    for (std::size_t part = 0; part < kBlockLength / 16; ++part) {
      const std::uint8_t* const bytes = at + 16 * part;
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      const __m128i one = part == 0 ? _mm_slli_si128(here, 1)
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes - 1));
      const __m128i two = part == 0 ? _mm_slli_si128(here, 2)
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes - 2));
      // a digit's value, 0 for the other bytes (they all lie below '0')
      const __m128i digit = _mm_subs_epu8(here, _mm_set1_epi8('0'));
      const __m128i before = _mm_subs_epu8(one, _mm_set1_epi8('0'));
      // 10 * before + digit, at most 99 (a digit shifted by 3 in its 16-bit lane stays in its byte)
      const __m128i pairs = _mm_add_epi8(
          digit, _mm_add_epi8(_mm_slli_epi16(before, 3), _mm_add_epi8(before, before)));
      // the pair two bytes before, where the bytes one and two before are both digits
      const __m128i earlier =
          _mm_or_si128(_mm_slli_si128(pairs, 2), _mm_srli_si128(previousPairs, 14));
      const __m128i bothDigits = _mm_cmpgt_epi8(_mm_min_epu8(one, two), _mm_set1_epi8('/'));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(runs.lastTwo + 16 * part), pairs);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(runs.twoBefore + 16 * part),
                       _mm_and_si128(earlier, bothDigits));
      previousPairs = pairs;
    }
  }

  /// The digits and line ends of the block at `at`.
  [[gnu::always_inline]] static DigitBlock digitBlockOf(const std::uint8_t* at) {
    DigitBlock block;
#pragma GCC unroll 4
    for (int part = 0; part < static_cast<int>(kBlockLength / 16); ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8('9')),
                                            _mm_max_epu8(bytes, _mm_set1_epi8('0')));
      const auto bitsOf = [part](__m128i hits) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
               << (16 * part);
      };
      block.lineFeeds |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
      block.returns |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
      block.digits |= bitsOf(digits);
    }
    return block;
  }
};
#endif

/// `addDigitLines` with the block reading of `Blocks`.
template <typename Blocks>
const std::uint8_t* addDigitLinesWith(const std::uint8_t* at, const std::uint8_t* end,
                                      RunningSum& state) {
  RunningSum sum = state;
  for (std::ptrdiff_t left; (left = end - at) > 0;) {
    if (!takesBlock(sum)) break;
    const DigitBlock block = Blocks::digitBlockOf(at);
    const std::uint64_t buffered = left >= static_cast<std::ptrdiff_t>(kBlockLength)
                                       ? ~std::uint64_t{0}
                                       : (std::uint64_t{1} << left) - 1;
    const std::uint64_t lineFeeds = block.lineFeeds & buffered;
    if (lineFeeds == 0 || (lineFeeds & 1) != 0) break;  // none, or an empty line first
    const std::uint64_t lines = (std::uint64_t{2} << (63 - std::countl_zero(lineFeeds))) - 1;
    const std::uint64_t returns = block.returns & lines;
    if (((block.digits & lines) | lineFeeds | returns) != lines) break;  // another byte
    if (returns != 0 && returns != lineFeeds >> 1) break;
    if (!shortTexts<kDigitLineDigits>(lineFeeds, returns, lines)) break;
    DigitRuns runs;
    Blocks::readDigitRuns(at, runs);
    const std::size_t back = returns != 0 ? 2 : 1;  // from a line's LF to its last digit
    std::size_t lineFeed = 0;
    if (sum.exact) {
      for (std::uint64_t next = lineFeeds; next != 0; next &= next - 1) {
        lineFeed = static_cast<std::size_t>(std::countr_zero(next));
        sum.whole += runs.valueAt(lineFeed - back);
      }
    } else {
      for (std::uint64_t next = lineFeeds; next != 0; next &= next - 1) {
        lineFeed = static_cast<std::size_t>(std::countr_zero(next));
        sum.sum += static_cast<Count>(runs.valueAt(lineFeed - back));
      }
    }
    sum.last = static_cast<Count>(runs.valueAt(lineFeed - back));
    at += lineFeed + 1;
  }
  state = sum;
  return at;
}

#if defined(__x86_64__)
#define MOLVEN_WIDE [[gnu::target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt,bmi,bmi2,lzcnt")]]
#if !defined(__clang__)
// GCC 12 takes the undefined vectors that the AVX-512 intrinsics start from for uninitialised
// values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/// The most lines a block reading with 64-byte vectors takes at once: one vector of values. Of
/// lines with marks, which are longer, it takes fewer, so that the additions it makes for the
/// slots after the last line are few.
constexpr int kWideLines = 16;
constexpr int kWideMarkedLines = 12;

/// 10 * `digits` in each byte, for digit values 0 to 9 (shifted by 3 within its 16-bit lane,
/// such a value stays within its byte).
MOLVEN_WIDE inline __m512i tenTimes(__m512i digits) {
  return _mm512_add_epi8(_mm512_slli_epi16(digits, 3), _mm512_add_epi8(digits, digits));
}

/// The digit values of the 64 bytes from `at`, 0 for a byte below '0', with the `before` bytes
/// before `at` as 0 (1 to 3).
MOLVEN_WIDE inline __m512i digitsFrom(const std::uint8_t* at, int before) {
  const std::uint64_t inBlock = ~std::uint64_t{0} << before;
  return _mm512_subs_epu8(_mm512_maskz_loadu_epi8(inBlock, at), _mm512_set1_epi8('0'));
}

/// `sum` plus each of the four `values` of quarter `kQuarter` of `values` in turn.
template <int kQuarter>
MOLVEN_WIDE inline __m128 addQuarterInTurn(__m128 sum, __m512 values) {
  const __m128 four = _mm512_extractf32x4_ps(values, kQuarter);
  sum = _mm_add_ss(sum, four);
  sum = _mm_add_ss(sum, _mm_shuffle_ps(four, four, 1));
  sum = _mm_add_ss(sum, _mm_shuffle_ps(four, four, 2));
  return _mm_add_ss(sum, _mm_shuffle_ps(four, four, 3));
}

/// `sum` plus each of the first 4 * `kQuarters` `values` in turn, one single-precision addition
/// each.
template <int kQuarters>
MOLVEN_WIDE inline Count addInTurn(Count sum, __m512 values) {
  __m128 added = _mm_set_ss(sum);
  added = addQuarterInTurn<0>(added, values);
  added = addQuarterInTurn<1>(added, values);
  added = addQuarterInTurn<2>(added, values);
  if constexpr (kQuarters == 4) added = addQuarterInTurn<3>(added, values);
  return _mm_cvtss_f32(added);
}

/// The lanes of `bytes` moved `kBy` lanes up, the first `kBy` lanes 0.
template <int kBy>
MOLVEN_WIDE inline __m512i lanesUp(__m512i bytes) {
  const __m512i lanes = _mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928,
                                         0x2726252423222120, 0x1F1E1D1C1B1A1918, 0x1716151413121110,
                                         0x0F0E0D0C0B0A0908, 0x0706050403020100);
  return _mm512_maskz_permutexvar_epi8(~std::uint64_t{0} << kBy,
                                       _mm512_sub_epi8(lanes, _mm512_set1_epi8(kBy)), bytes);
}

/// The whole numbers of the lines whose last digits `lastDigits` marks (up to kWideLines), in
/// file order, from each one's last two digits and the two before them: `digit` holds each
/// byte's digit value (0 for a line end), `digits` marks the digits, and `before` gives the
/// digit values of the bytes one to three before each byte.
template <typename DigitsBefore>
MOLVEN_WIDE inline __m512i wholesOf(__m512i digit, std::uint64_t digits, std::uint64_t lastDigits,
                                    DigitsBefore before) {
  const __m512i lastTwo = _mm512_add_epi8(digit, tenTimes(before.template by<1>()));
  const __m512i twoBefore = _mm512_maskz_add_epi8(
      (digits << 1) & (digits << 2), before.template by<2>(), tenTimes(before.template by<3>()));
  const __m128i ones = _mm512_castsi512_si128(_mm512_maskz_compress_epi8(lastDigits, lastTwo));
  const __m128i hundreds =
      _mm512_castsi512_si128(_mm512_maskz_compress_epi8(lastDigits, twoBefore));
  return _mm512_add_epi32(
      _mm512_cvtepu8_epi32(ones),
      _mm512_mullo_epi32(_mm512_cvtepu8_epi32(hundreds), _mm512_set1_epi32(100)));
}

/// The digit values of the bytes before a block's, read from memory (none before `at`).
struct DigitsBeforeInMemory {
  const std::uint8_t* at;
  template <int kBy>
  MOLVEN_WIDE __m512i by() const {
    return digitsFrom(at - kBy, kBy);
  }
};

/// The digit values of the bytes before a vector's own, moved up within it.
struct DigitsBeforeInVector {
  __m512i digit;
  template <int kBy>
  MOLVEN_WIDE __m512i by() const {
    return lanesUp<kBy>(digit);
  }
};

/// What a block of lines with marks holds, line by line in file order.
struct MarkedLines {
  __m512 counts;   ///< each line's Count
  __m512i wholes;  ///< each line's whole number, signed, where no line has decimals
  bool fractions;  ///< some line has digits after its point
};

/// Reads the lines of a block that holds a '-' or a '.': each an optional '-' first, then 1 to
/// kDigitLineDigits digits with at most one '.' among them and at most three after it. False
/// when a line is not such a line. The masks are those of the block's bytes up to its last LF.
MOLVEN_WIDE inline bool readMarkedLines(__m512i bytes, std::uint64_t lineFeeds,
                                        std::uint64_t returns, std::uint64_t digits,
                                        std::uint64_t minus, std::uint64_t points,
                                        std::uint64_t lines, MarkedLines& read) {
  const std::uint64_t starts = ((lineFeeds << 1) | 1) & lines;
  if ((minus & ~starts) != 0) return false;  // a '-' after a line's first byte
  // two points within one text: at most the four digits between them
  const std::uint64_t text = lines & ~(lineFeeds | returns);
  if ((points & ((points >> 1 & runsOf<2>(text)) | (points >> 2 & runsOf<3>(text)) |
                 (points >> 3 & runsOf<4>(text)) | (points >> 4 & runsOf<5>(text)) |
                 (points >> 5 & runsOf<6>(text)))) != 0) {
    return false;
  }
  if ((points & (digits >> 1) & (digits >> 2) & (digits >> 3) & (digits >> 4)) != 0) {
    return false;  // four digits after a point
  }
  // without their marks, the lines are lines of digits
  const std::uint64_t kept = ~(minus | points);
  const std::uint64_t plainLineFeeds = _pext_u64(lineFeeds, kept);
  const std::uint64_t plainReturns = _pext_u64(returns, kept);
  if (!shortTexts<kDigitLineDigits>(plainLineFeeds, plainReturns, _pext_u64(lines, kept))) {
    return false;
  }
  const std::size_t back = returns != 0 ? 2 : 1;  // from a line's LF to its last digit
  const __m512i digit =
      _mm512_subs_epu8(_mm512_maskz_compress_epi8(kept, bytes), _mm512_set1_epi8('0'));
  const __m512i wholes =
      wholesOf(digit, _pext_u64(digits, kept), plainLineFeeds >> back, DigitsBeforeInVector{digit});
  // how many digits follow each line's point, by its last byte before the line end: the digits
  // from the point on up to that byte (which, with one point and one sign at most, is a digit)
  const std::uint64_t lastBytes = lineFeeds >> back;
  const std::uint64_t one = (points << 1) & lastBytes;
  const std::uint64_t two = (points << 2) & (digits << 1) & lastBytes;
  const std::uint64_t three = (points << 3) & (digits << 2) & (digits << 1) & lastBytes;
  const std::uint64_t negatives = _pext_u64(minus, starts);  // bit i: line i
  read.fractions = (one | two | three) != 0;
  __m512 magnitudes = _mm512_cvtepi32_ps(wholes);
  if (read.fractions) {
    // the digits over the power of ten of their point, in single precision: for numbers this
    // short that is the Count the rules give (the quotient in double, rounded once to single),
    // as a test shows for every one of them
    const __m512i decimals = _mm512_maskz_compress_epi8(
        lastBytes,
        _mm512_mask_blend_epi8(
            three, _mm512_mask_blend_epi8(two, _mm512_maskz_set1_epi8(one, 1), _mm512_set1_epi8(2)),
            _mm512_set1_epi8(3)));
    const __m512 powers = _mm512_set_ps(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1000, 100, 10, 1);
    magnitudes = _mm512_div_ps(
        magnitudes,
        _mm512_permutexvar_ps(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(decimals)), powers));
  }
  // 0 - x, as a negative count is made: '-0' is a positive zero
  read.counts = _mm512_mask_sub_ps(magnitudes, static_cast<__mmask16>(negatives),
                                   _mm512_setzero_ps(), magnitudes);
  read.wholes = _mm512_mask_sub_epi32(wholes, static_cast<__mmask16>(negatives),
                                      _mm512_setzero_si512(), wholes);
  return true;
}

/// `addDigitLinesWith` with 64-byte vectors: a block's bytes sorted in one look each, and
/// the values of up to kWideLines lines gathered in file order into one vector, so that each line
/// costs one addition.
MOLVEN_WIDE const std::uint8_t* addDigitLinesWide(const std::uint8_t* at, const std::uint8_t* end,
                                                  RunningSum& state) {
  RunningSum sum = state;
  const __m512i zeros = _mm512_set1_epi8('0');
  for (std::ptrdiff_t left; (left = end - at) > 0;) {
    if (!takesBlock(sum)) break;
    const std::uint64_t buffered = left >= static_cast<std::ptrdiff_t>(kBlockLength)
                                       ? ~std::uint64_t{0}
                                       : (std::uint64_t{1} << left) - 1;
    const __m512i bytes = _mm512_loadu_si512(at);  // a masked load would cost more
    std::uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) & buffered;
    std::uint64_t minus = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
    std::uint64_t points = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('.'));
    const bool marked = ((minus | points) & buffered) != 0;
    // the first lines, as many as one look takes: below the next one's bit, when there is one
    const std::uint64_t beyond =
        _pdep_u64(std::uint64_t{1} << (marked ? kWideMarkedLines : kWideLines), lineFeeds);
    if (beyond != 0) lineFeeds &= beyond - 1;
    if (lineFeeds == 0 || (lineFeeds & 1) != 0) break;  // none, or an empty line first
    const std::uint64_t lines = (std::uint64_t{2} << (63 - std::countl_zero(lineFeeds))) - 1;
    const std::uint64_t returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')) & lines;
    const std::uint64_t digits =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, zeros), _mm512_set1_epi8(10)) & lines;
    minus &= lines;
    points &= lines;
    if ((digits | minus | points | lineFeeds | returns) != lines) break;  // another byte
    if (returns != 0 && returns != lineFeeds >> 1) break;
    const std::size_t back = returns != 0 ? 2 : 1;  // from a line's LF to its last digit
    __m512 values;
    __m512i wholes;
    if ((minus | points) == 0) {
      if (!shortTexts<kDigitLineDigits>(lineFeeds, returns, lines)) break;
      // each line's whole number, in file order; the slots after the last line 0
      wholes = wholesOf(_mm512_subs_epu8(bytes, zeros), digits, lineFeeds >> back,
                        DigitsBeforeInMemory{at});
      values = _mm512_cvtepi32_ps(wholes);
    } else {
      MarkedLines read;
      if (!readMarkedLines(bytes, lineFeeds, returns, digits, minus, points, lines, read) ||
          (read.fractions && sum.exact)) {
        break;
      }
      values = read.counts;
      wholes = read.wholes;
    }
    const int count = std::popcount(lineFeeds);
    if (sum.exact) {
      sum.whole += _mm512_reduce_add_epi32(wholes);
    } else {
      // The slots after the last line hold +0, which leaves a sum in single precision as it is:
      // such a sum is never -0 (a sum that starts as -0 is held as the integer 0, and x + y is
      // -0 only when both are). So every block takes the same additions, with no loop to
      // mispredict.
      sum.sum = marked ? addInTurn<kWideMarkedLines / 4>(sum.sum, values)
                       : addInTurn<kWideLines / 4>(sum.sum, values);
    }
    sum.last = _mm_cvtss_f32(
        _mm512_castps512_ps128(_mm512_permutexvar_ps(_mm512_set1_epi32(count - 1), values)));
    at += 64 - std::countl_zero(lineFeeds);
  }
  state = sum;
  return at;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef MOLVEN_WIDE
#endif

using AddDigitLines = const std::uint8_t* (*)(const std::uint8_t*, const std::uint8_t*,
                                              RunningSum&);

/// The reading with the vectors every processor of the build's architecture has.
constexpr AddDigitLines kBaselineReading =
#if defined(__SSE2__)
    addDigitLinesWith<Sse2Blocks>;
#else
    addDigitLinesWith<ScalarBlocks>;
#endif

AddDigitLines widestReading() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2")) {
    return addDigitLinesWide;
  }
#endif
  return kBaselineReading;
}

AddDigitLines reading = widestReading();

}  // namespace

const std::uint8_t* addDigitLines(const std::uint8_t* at, const std::uint8_t* end,
                                  RunningSum& sum) {
  return reading(at, end, sum);
}

void useBlockInstructions(BlockInstructions instructions) {
  switch (instructions) {
    case BlockInstructions::Widest: reading = widestReading(); return;
    case BlockInstructions::Baseline: reading = kBaselineReading; return;
    case BlockInstructions::Scalar: reading = addDigitLinesWith<ScalarBlocks>; return;
  }
}

bool readsByteByByte() { return reading == addDigitLinesWith<ScalarBlocks>; }

bool takesMarkedLines() {
  return reading != kBaselineReading && reading != addDigitLinesWith<ScalarBlocks>;
}

}  // namespace molven
