#include "textio/digit_lines.h"

#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace molven {
namespace {

#if !defined(__SSE2__)
bool isDigit(std::uint8_t byte) { return static_cast<std::uint8_t>(byte - '0') <= 9; }
#endif

/// Whether the sum can take a block's lines without a check: in single precision always (a line
/// below 10^4 takes no finite single beyond the largest, whose half step is 2^103), as integers
/// when at most 32 lines of at most kDigitLineDigits digits keep it within 2^24.
bool takesBlock(const RunningSum& sum) {
  return !sum.exact || sum.whole + 32 * 9999 <= kExactLimit;
}

/// For each byte of a 64-byte block, the whole number that the digits ending at it spell, the
/// last kDigitLineDigits of them at most, as two parts: the last two digits and the two before them
/// (0 for a byte that is not a digit; the bytes before the block count as none).
struct DigitRuns {
  std::uint8_t lastTwo[kBlockLength];
  std::uint8_t twoBefore[kBlockLength];

  std::uint32_t valueAt(std::size_t at) const { return lastTwo[at] + 100u * twoBefore[at]; }
};

/// The digit runs of the block at `at`, whose bytes are digits, line ends and 0x00 only.
#if defined(__SSE2__)
void readDigitRuns(const std::uint8_t* at, DigitRuns& runs) {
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
#else
void readDigitRuns(const std::uint8_t* at, DigitRuns& runs) {
  // a byte's digit value and whether it is a digit, the bytes before the block none
  const auto digitAt = [at](std::size_t index, std::size_t back) -> std::uint8_t {
    return back <= index && isDigit(at[index - back]) ? at[index - back] - '0' : 0;
  };
  const auto isDigitAt = [at](std::size_t index, std::size_t back) {
    return back <= index && isDigit(at[index - back]);
  };
  for (std::size_t index = 0; index < kBlockLength; ++index) {
    runs.lastTwo[index] = static_cast<std::uint8_t>(digitAt(index, 0) + 10 * digitAt(index, 1));
    runs.twoBefore[index] =
        isDigitAt(index, 1) && isDigitAt(index, 2)
            ? static_cast<std::uint8_t>(digitAt(index, 2) + 10 * digitAt(index, 3))
            : 0;
  }
}
#endif

/// The bytes of a block that the reading of digit lines sorts out: the digits and the line ends,
/// one bit each (bit i for byte i).
struct DigitBlock {
  std::uint64_t lineFeeds = 0;
  std::uint64_t returns = 0;
  std::uint64_t digits = 0;
};

#if defined(__SSE2__)
[[gnu::always_inline]] inline DigitBlock digitBlockOf(const std::uint8_t* at) {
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
#else
DigitBlock digitBlockOf(const std::uint8_t* at) {
  DigitBlock block;
  for (std::size_t index = 0; index < kBlockLength; ++index) {
    const std::uint64_t bit = std::uint64_t{1} << index;
    if (at[index] == '\n') block.lineFeeds |= bit;
    if (at[index] == '\r') block.returns |= bit;
    if (isDigit(at[index])) block.digits |= bit;
  }
  return block;
}
#endif

const std::uint8_t* addDigitLinesBaseline(const std::uint8_t* at, const std::uint8_t* end,
                                          RunningSum& state) {
  RunningSum sum = state;
  for (std::ptrdiff_t left; (left = end - at) > 0;) {
    if (!takesBlock(sum)) break;
    const DigitBlock block = digitBlockOf(at);
    const std::uint64_t buffered =
        left >= static_cast<std::ptrdiff_t>(kBlockLength) ? ~std::uint64_t{0}
                                                          : (std::uint64_t{1} << left) - 1;
    const std::uint64_t lineFeeds = block.lineFeeds & buffered;
    if (lineFeeds == 0 || (lineFeeds & 1) != 0) break;  // none, or an empty line first
    const std::uint64_t lines = (std::uint64_t{2} << (63 - std::countl_zero(lineFeeds))) - 1;
    const std::uint64_t returns = block.returns & lines;
    if (((block.digits & lines) | lineFeeds | returns) != lines) break;  // another byte
    if (returns != 0 && returns != lineFeeds >> 1) break;
    if (!shortTexts<kDigitLineDigits>(lineFeeds, returns, lines)) break;
    DigitRuns runs;
    readDigitRuns(at, runs);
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
#define MOLVEN_WIDE [[gnu::target("avx512f,avx512bw,avx512vbmi2,popcnt,bmi,bmi2,lzcnt")]]
#if !defined(__clang__)
// GCC 12 takes the undefined vectors that the AVX-512 intrinsics start from for uninitialised
// values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/// The most lines a block reading with 64-byte vectors takes at once: one vector of values.
constexpr int kWideLines = 16;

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

/// `sum` plus each of the 16 `values` in turn, one single-precision addition each.
MOLVEN_WIDE inline Count addInTurn(Count sum, __m512 values) {
  __m128 added = _mm_set_ss(sum);
  added = addQuarterInTurn<0>(added, values);
  added = addQuarterInTurn<1>(added, values);
  added = addQuarterInTurn<2>(added, values);
  return _mm_cvtss_f32(addQuarterInTurn<3>(added, values));
}

/// `addDigitLinesBaseline` with 64-byte vectors: a block's bytes sorted in one look each, and
/// the values of up to kWideLines lines gathered in file order into one vector, so that each line
/// costs one addition.
MOLVEN_WIDE const std::uint8_t* addDigitLinesWide(const std::uint8_t* at, const std::uint8_t* end,
                                                  RunningSum& state) {
  RunningSum sum = state;
  const __m512i zeros = _mm512_set1_epi8('0');
  for (std::ptrdiff_t left; (left = end - at) > 0;) {
    if (!takesBlock(sum)) break;
    const std::uint64_t buffered =
        left >= static_cast<std::ptrdiff_t>(kBlockLength) ? ~std::uint64_t{0}
                                                          : (std::uint64_t{1} << left) - 1;
    const __m512i bytes = _mm512_loadu_si512(at);  // a masked load would cost more
    std::uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) & buffered;
    // the first kWideLines of them: below the next one's bit, when there is one
    const std::uint64_t beyond = _pdep_u64(std::uint64_t{1} << kWideLines, lineFeeds);
    if (beyond != 0) lineFeeds &= beyond - 1;
    if (lineFeeds == 0 || (lineFeeds & 1) != 0) break;  // none, or an empty line first
    const std::uint64_t lines = (std::uint64_t{2} << (63 - std::countl_zero(lineFeeds))) - 1;
    const std::uint64_t returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')) & lines;
    const std::uint64_t digits =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, zeros), _mm512_set1_epi8(10));
    if (((digits & lines) | lineFeeds | returns) != lines) break;  // another byte
    if (returns != 0 && returns != lineFeeds >> 1) break;
    if (!shortTexts<kDigitLineDigits>(lineFeeds, returns, lines)) break;
    // each byte's last two digits and, where the two bytes before it are digits, the two
    // before them
    const __m512i lastTwo = _mm512_add_epi8(_mm512_subs_epu8(bytes, zeros), tenTimes(digitsFrom(at - 1, 1)));
    const __m512i twoBefore = _mm512_maskz_add_epi8((digits << 1) & (digits << 2),
                                                    digitsFrom(at - 2, 2),
                                                    tenTimes(digitsFrom(at - 3, 3)));
    // both, at each line's last digit, gathered in file order; the slots after the last line 0
    const std::size_t back = returns != 0 ? 2 : 1;  // from a line's LF to its last digit
    const std::uint64_t lastDigits = lineFeeds >> back;
    const __m128i ones = _mm512_castsi512_si128(_mm512_maskz_compress_epi8(lastDigits, lastTwo));
    const __m128i hundreds =
        _mm512_castsi512_si128(_mm512_maskz_compress_epi8(lastDigits, twoBefore));
    const __m512i wholes =
        _mm512_add_epi32(_mm512_cvtepu8_epi32(ones),
                         _mm512_mullo_epi32(_mm512_cvtepu8_epi32(hundreds), _mm512_set1_epi32(100)));
    const __m512 values = _mm512_cvtepi32_ps(wholes);
    const int count = std::popcount(lastDigits);
    if (sum.exact) {
      sum.whole += _mm512_reduce_add_epi32(wholes);
    } else {
      // The slots after the last line hold +0, which leaves a sum in single precision as it is:
      // such a sum is never -0 (a sum that starts as -0 is held as the integer 0, and x + y is
      // -0 only when both are). So every block takes the same additions, with no loop to
      // mispredict.
      sum.sum = addInTurn(sum.sum, values);
    }
    sum.last = _mm_cvtss_f32(_mm512_castps512_ps128(
        _mm512_permutexvar_ps(_mm512_set1_epi32(count - 1), values)));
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

AddDigitLines widestReading() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2")) {
    return addDigitLinesWide;
  }
#endif
  return addDigitLinesBaseline;
}

AddDigitLines reading = widestReading();

}  // namespace

const std::uint8_t* addDigitLines(const std::uint8_t* at, const std::uint8_t* end,
                                  RunningSum& sum) {
  return reading(at, end, sum);
}

void useBlockInstructions(BlockInstructions instructions) {
  reading = instructions == BlockInstructions::Widest ? widestReading() : addDigitLinesBaseline;
}

}  // namespace molven
