#pragma once
// Summing a counter file's number fields straight from an input channel's buffered bytes: the fast
// path of the sum of a counter file. The one contract of the folder, which every change to it
// keeps:
//
// What it promises.
//   - Sameness. A field is taken only when the general rules (readNumberField through the
//     channel, numericValue, countValue) would give it the same Count and consume the same bytes;
//     the fields taken are added as the general path adds them: in file order, one
//     single-precision addition each (as integers while that is exact, below 2^24).
//   - What it leaves. A field of 64 bytes or more, one with a 0x00 or a 0x1A, one the general
//     rules fail on, one of 2^103 or more (a single addition could take the sum to infinity), and
//     the fields after the buffer's last comma or LF are left, untouched, to the general rules or
//     to the refill that keeps them (`TakenBytes::wantsRefill`).
//   - Cost. No allocation, no virtual call and no call into the general rules per byte or per
//     field of the usual shapes: a text's Count is read once, then found by its bytes.
//   - Ways. `SumWay::Vectors` (SSE2 on x86-64, NEON on arm64: the same operations, one function
//     each per vector set) and `SumWay::ByteByByte` (every other architecture) take the same
//     fields and give the same sums. The program uses kFastestSumWay, fixed by the build; tests
//     pass a way to addNumberFields or to BufferedCounterSum and run both on every machine.
//
// How it keeps it. The rest of the folder is private to it and to its tests; `add` tries, in
// this order: runs of one repeated one-digit line; digit_lines.h, blocks of short whole numbers
// (blanks before them) ended by CR LF, a lone LF or a comma; the blocks of usual lines, a whole
// number or a short fraction each, read eight bytes at once by counter_text.h; and field_runs.h,
// every other field, read by its text (the bytes between blanks, commas and line ends: all a
// field's value depends on; the delimiters between two texts only end fields, an empty one is 0).
// field_texts.h keeps the Counts of the texts read before by their bytes (up to eight in one word,
// up to 32 in four); a text seen first is read by countValueIfValid, the general rules' own value.
// running_sum.h is the sum they all add to; neon_bits.h gathers a NEON comparison into bits.
//
// What holds it. Every way runs in every test run, each held to the general rules as its oracle:
// the differential test (tests/counters/buffered_read_test.cpp: a table of files, the usual and
// the general shapes and the general shapes at random, through many buffer lengths, short files
// through every one), the exhaustive test of every short decimal and a sample of texts of every
// form (each read byte by byte, eight bytes at once where it is a usual line, and summed in a
// buffer each way), the digit lines' own tests (tests/counters/digit_lines_test.cpp), and the
// fields fuzzer, whose corpus every build's tests replay (`fields_corpus`, the cross builds' in
// the emulator). A change is checked by breaking it on purpose: a fault in each way's masks, in
// each text key cut short, in the blanks a digit line takes, in the empty field after the last text
// or in the end of the reading by texts must fail these tests; a fault in the NEON way shows under
// `make test-arch-arm64` (or `qemu-aarch64-static build-arm64/tests/unit_tests`). A change near it
// is measured with `make bench` and callgrind before and after.
//
// The general rules' own quick paths are held to the same values: a number field that lies whole
// in the buffer is read in place (bufferedNumberField, textfiles/field_reader.cpp; the
// differential test's reference reads through a buffer of one byte, where only an empty field
// lies whole), and numericValue scales its digits by exact double arithmetic or an exact 128-bit
// product before it falls back to strtod, only where each double operation rounds once
// (FLT_EVAL_METHOD 0; not the x87) and, for the product, where the compiler has 128-bit integers;
// NumericValue.DecimalTextsAreTheirKeptDigitsCorrectlyRounded and the numeric_value fuzz target
// compare it with the C library's conversion of the same digits.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/values.h"
#include "counters/sum/field_texts.h"

namespace molven {

/// How the summing sorts a block of buffered bytes: with 16-byte vectors (SSE2 on x86-64, NEON on
/// 64-bit ARM; a build that knows neither sorts a byte at a time here too), or a byte at a time.
enum class SumWay { Vectors, ByteByByte };

/// The way the build's processors read fastest, which the program always uses; tests run each.
inline constexpr SumWay kFastestSumWay =
#if defined(__SSE2__) || (defined(__AARCH64EL__) && defined(__ARM_NEON))
    SumWay::Vectors;
#else
    SumWay::ByteByByte;
#endif

/// How many bytes after a field that `BufferedCounterSum::add` does not take are best read by the
/// general rules: a stretch that holds one such field often holds more, and the sum would look at
/// them twice.
inline constexpr std::size_t kBytesLeftToRules = 64;

/// What `BufferedCounterSum::add` took.
struct TakenBytes {
  std::size_t length = 0;  ///< the bytes of the fields it added, from the start
  /// It stopped at the end of the bytes, or at last fields that may go on past them (fewer than
  /// kLongestUnreadKept bytes), which a refill that keeps them lets it read whole.
  bool wantsRefill = false;
};

/// The sum of one counter file's usual fields, buffer after buffer. It keeps the Counts of the
/// texts it has read, so that a text seen before is not read again (a counter file holds few).
class BufferedCounterSum {
 public:
  explicit BufferedCounterSum(SumWay way = kFastestSumWay) : way_(way) {}

  /// Adds the number fields in a row at the start of `bytes` to `sum`, keeping the last in `last`,
  /// up to the first that it leaves to the general rules or the end of `bytes`. It takes the
  /// fields that end before the last comma or LF of `bytes` (or its last usual line), shorter
  /// than 64 bytes, with no 0x00 or 0x1A in them, whose Count the general rules give without a
  /// failure and below 2^103 in size. kScanMargin bytes before and after `bytes` must be readable.
  TakenBytes add(std::span<const std::uint8_t> bytes, Count& sum, Count& last);

 private:
  SumWay way_;
  FieldTexts texts_;
  LongFieldTexts longTexts_;
};

}  // namespace molven
