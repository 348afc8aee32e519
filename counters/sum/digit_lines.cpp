#include "counters/sum/digit_lines.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
#include "counters/sum/neon_bits.h"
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
  std::uint64_t lineFeeds = 0;  ///< and the commas, which end a number field as a lone LF does
  std::uint64_t returns = 0;
  std::uint64_t digits = 0;
};

/// Sorting a block's bytes and reading its digit runs a byte at a time, with no vectors.
struct ScalarBlocks {
  /// The digit runs of the block at `at`, whose bytes are digits, blanks, line ends and 0x00
  /// only.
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
      if (at[index] == '\n' || at[index] == ',') block.lineFeeds |= bit;
      if (at[index] == '\r') block.returns |= bit;
      if (isDigitByte(at[index])) block.digits |= bit;
    }
    return block;
  }

  /// The blanks of the block at `at`.
  static std::uint64_t blanksOf(const std::uint8_t* at) {
    std::uint64_t blanks = 0;
    for (std::size_t index = 0; index < kBlockLength; ++index) {
      if (at[index] == ' ') blanks |= std::uint64_t{1} << index;
    }
    return blanks;
  }
};

#if defined(__SSE2__)
/// Sorting a block's bytes and reading its digit runs with SSE2, 16 bytes at a time.
struct Sse2Blocks {
  /// The digit runs of the block at `at`, whose bytes are digits, blanks, line ends and 0x00
  /// only.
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
      block.lineFeeds |= bitsOf(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))));
      block.returns |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
      block.digits |= bitsOf(digits);
    }
    return block;
  }

  /// The blanks of the block at `at`.
  static std::uint64_t blanksOf(const std::uint8_t* at) {
    std::uint64_t blanks = 0;
#pragma GCC unroll 4
    for (int part = 0; part < static_cast<int>(kBlockLength / 16); ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      blanks |= static_cast<std::uint64_t>(static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))))
                << (16 * part);
    }
    return blanks;
  }
};
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
/// Sorting a block's bytes and reading its digit runs with NEON, 16 bytes at a time.
struct NeonBlocks {
  /// The digit runs of the block at `at`, whose bytes are digits, blanks, line ends and 0x00
  /// only.
  static void readDigitRuns(const std::uint8_t* at, DigitRuns& runs) {
    const uint8x16_t none = vdupq_n_u8(0);
    uint8x16_t previousPairs = none;
#pragma GCC unroll 4
    for (std::size_t part = 0; part < kBlockLength / 16; ++part) {
      const std::uint8_t* const bytes = at + 16 * part;
      const uint8x16_t here = vld1q_u8(bytes);
      const uint8x16_t one = part == 0 ? vextq_u8(none, here, 15) : vld1q_u8(bytes - 1);
      const uint8x16_t two = part == 0 ? vextq_u8(none, here, 14) : vld1q_u8(bytes - 2);
      // a digit's value, 0 for the other bytes (they all lie below '0')
      const uint8x16_t digit = vqsubq_u8(here, vdupq_n_u8('0'));
      const uint8x16_t before = vqsubq_u8(one, vdupq_n_u8('0'));
      const uint8x16_t pairs = vmlaq_u8(digit, before, vdupq_n_u8(10));  // at most 99
      // the pair two bytes before, where the bytes one and two before are both digits (in a
      // line's bytes, every byte from '0' on is one)
      const uint8x16_t earlier = vextq_u8(previousPairs, pairs, 14);
      const uint8x16_t bothDigits = vcgtq_u8(vminq_u8(one, two), vdupq_n_u8('/'));
      vst1q_u8(runs.lastTwo + 16 * part, pairs);
      vst1q_u8(runs.twoBefore + 16 * part, vandq_u8(earlier, bothDigits));
      previousPairs = pairs;
    }
  }

  /// The digits and line ends of the block at `at`.
  [[gnu::always_inline]] static DigitBlock digitBlockOf(const std::uint8_t* at) {
    uint8x16_t lineFeeds[4];
    uint8x16_t returns[4];
    uint8x16_t digits[4];
#pragma GCC unroll 4
    for (std::size_t part = 0; part < kBlockLength / 16; ++part) {
      const uint8x16_t bytes = vld1q_u8(at + 16 * part);
      lineFeeds[part] =
          vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('\n')), vceqq_u8(bytes, vdupq_n_u8(',')));
      returns[part] = vceqq_u8(bytes, vdupq_n_u8('\r'));
      digits[part] = vcleq_u8(vsubq_u8(bytes, vdupq_n_u8('0')), vdupq_n_u8(9));
    }
    return {bitsOf(lineFeeds), bitsOf(returns), bitsOf(digits)};
  }

  /// The blanks of the block at `at`.
  static std::uint64_t blanksOf(const std::uint8_t* at) {
    uint8x16_t blanks[4];
#pragma GCC unroll 4
    for (std::size_t part = 0; part < kBlockLength / 16; ++part) {
      blanks[part] = vceqq_u8(vld1q_u8(at + 16 * part), vdupq_n_u8(' '));
    }
    return bitsOf(blanks);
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
    if (const std::uint64_t others = lines & ~(block.digits | lineFeeds | returns); others != 0) {
      // the others may be blanks before a line's digits, where they read as leading zeros (blanks
      // alone are an empty field, 0), and not after one, where a blank ends the field's text
      if (others != (Blocks::blanksOf(at) & lines) || (others & (block.digits << 1)) != 0) break;
    }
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

}  // namespace

const std::uint8_t* addDigitLines(const std::uint8_t* at, const std::uint8_t* end, RunningSum& sum,
                                  SumWay way) {
#if defined(__SSE2__)
  if (way == SumWay::Vectors) return addDigitLinesWith<Sse2Blocks>(at, end, sum);
#elif defined(__AARCH64EL__) && defined(__ARM_NEON)
  if (way == SumWay::Vectors) return addDigitLinesWith<NeonBlocks>(at, end, sum);
#else
  static_cast<void>(way);  // a build without vectors has one way
#endif
  return addDigitLinesWith<ScalarBlocks>(at, end, sum);
}

}  // namespace molven
