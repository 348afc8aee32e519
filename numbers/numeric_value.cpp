#include "numbers/numeric_value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/failure.h"
#include "numbers/decimal_digit.h"

namespace molven {
namespace {

/// Mantissa digits that take part in the value.
constexpr int kSignificantDigits = 18;
/// An exponent this large overflows or underflows whatever the mantissa; capping it there keeps
/// every sum of exponents well inside an int.
constexpr int kExponentCap = 100000;

/// The bytes a decimal number steps over wherever they stand.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The bytes passed over before a number of either form.
bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
static_assert(kLeadingBlanks == " \t\n");

/// The value of `c` as a digit of `base` (8 or 16), or -1 when it is none.
int digitValue(char c, unsigned base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// A read position in the examined bytes. Past the end it sees a NUL, which no number takes.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  /// The byte at the position.
  char peek() const { return at < text.size() ? text[at] : '\0'; }
  /// Moves past blanks.
  void skipBlanks() {
    while (at < text.size() && isBlank(text[at])) ++at;
  }
  /// Moves past the next byte if it is `a` or `b`.
  bool take(char a, char b) {
    if (peek() != a && peek() != b) return false;
    ++at;
    return true;
  }
};

/// A number as it was read, before its type character is checked.
struct ReadNumber {
  double value = 0;
  bool whole = true;  ///< written without a decimal point or an exponent
};

/// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
/// Every whole number up to this one is exact as a double.
constexpr std::uint64_t kLargestExactWhole = std::uint64_t{1} << 53;
/// Whether the processor rounds each double operation once, to double: where it works in a wider
/// format (the x87), a product would be rounded twice and could differ from the correct one.
constexpr bool kDoubleOperationsRoundOnce = FLT_EVAL_METHOD == 0;

/// The significant digits of a mantissa, as a whole number, and the power of ten that its point
/// gives them.
struct Mantissa {
  std::uint64_t whole = 0;
  int count = 0;  ///< of its digits, the first of them not 0
  int power = 0;
  bool point = false;
};

/// `whole` times 10^`power` when both are exact doubles: then one multiplication or division
/// gives the correctly rounded value.
std::optional<double> exactlyScaled(std::uint64_t whole, int power) {
  const int size = static_cast<int>(kExactPowersOfTen.size());
  if (!kDoubleOperationsRoundOnce || whole > kLargestExactWhole || power <= -size ||
      power >= size) {
    return std::nullopt;
  }
  const auto factor = static_cast<double>(whole);
  const double scale = kExactPowersOfTen[static_cast<std::size_t>(power < 0 ? -power : power)];
  return power < 0 ? factor / scale : factor * scale;
}

#ifdef __SIZEOF_INT128__
__extension__ using WideWhole = unsigned __int128;

/// The powers of ten that 64 bits hold.
constexpr std::array<std::uint64_t, 20> kWholePowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

/// `whole` times 10^`power` for a `power` that 64 bits hold: the exact 128-bit product, rounded
/// to the nearest double (ties to even) as the decimal conversion rounds it.
std::optional<double> widelyScaled(std::uint64_t whole, int power) {
  if (power < 0 || power >= static_cast<int>(kWholePowersOfTen.size())) return std::nullopt;
  const WideWhole product = WideWhole{whole} * kWholePowersOfTen[static_cast<std::size_t>(power)];
  const auto high = static_cast<std::uint64_t>(product >> 64);
  const int bits = high != 0 ? 128 - std::countl_zero(high)
                             : 64 - std::countl_zero(static_cast<std::uint64_t>(product));
  const int dropped = std::max(bits - 53, 0);
  if (dropped == 0) return static_cast<double>(static_cast<std::uint64_t>(product));
  auto kept = static_cast<std::uint64_t>(product >> dropped);
  const WideWhole rest = product & ((WideWhole{1} << dropped) - 1);
  const WideWhole half = WideWhole{1} << (dropped - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return std::ldexp(static_cast<double>(kept), dropped);
}
#else
/// Without 128-bit whole numbers every other product goes to the decimal conversion.
std::optional<double> widelyScaled(std::uint64_t, int) { return std::nullopt; }
#endif

/// `mantissa`'s digits times 10^`power`, correctly rounded; infinite when too large.
double scaledDigits(const Mantissa& mantissa, int power) {
  if (const std::optional<double> exact = exactlyScaled(mantissa.whole, power)) return *exact;
  if (const std::optional<double> wide = widelyScaled(mantissa.whole, power)) return *wide;
  // Digits, "e", sign and at most six exponent digits.
  char buffer[kSignificantDigits + 9];
  char* end = std::to_chars(buffer, buffer + kSignificantDigits, mantissa.whole).ptr;
  *end++ = 'e';
  end = std::to_chars(end, buffer + sizeof buffer - 1, power).ptr;
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

/// Adds a digit of the mantissa: one of its significant ones while they last, else a place.
void addDigit(Mantissa& mantissa, char c) {
  if (mantissa.count < kSignificantDigits && (mantissa.count > 0 || c != '0')) {
    ++mantissa.count;
    mantissa.whole = mantissa.whole * 10 + static_cast<std::uint64_t>(c - '0');
    if (mantissa.point) --mantissa.power;
  } else if (mantissa.count == 0) {
    if (mantissa.point) --mantissa.power;  // a leading zero only places the point
  } else if (!mantissa.point) {
    ++mantissa.power;  // a digit past the kept ones counts as a zero before the point
  }
}

/// Digits with at most one point, blanks among them stepped over; leaves the cursor on the first
/// byte that does not fit.
Mantissa readMantissa(Cursor& cursor) {
  Mantissa mantissa;
  for (; cursor.at < cursor.text.size(); ++cursor.at) {
    const char c = cursor.text[cursor.at];
    if (isDigit(c)) {
      addDigit(mantissa, c);
    } else if (c == '.' && !mantissa.point) {
      mantissa.point = true;
    } else if (!isBlank(c)) {
      break;
    }
  }
  return mantissa;
}

/// The signed exponent after its letter: no digits give 0, and its size saturates at the cap.
int readExponent(Cursor& cursor) {
  cursor.skipBlanks();
  const bool negative = cursor.peek() == '-';
  cursor.take('+', '-');
  int exponent = 0;
  for (cursor.skipBlanks(); isDigit(cursor.peek()); ++cursor.at, cursor.skipBlanks()) {
    exponent = std::min(exponent * 10 + (cursor.peek() - '0'), kExponentCap);
  }
  return negative ? -exponent : exponent;
}

/// The decimal form from the cursor on, blanks anywhere in it stepped over. Leaves the cursor on
/// the first byte that does not fit, blanks after the number passed over. A value too large for a
/// double is infinite.
ReadNumber readDecimal(Cursor& cursor) {
  cursor.skipBlanks();
  const bool negative = cursor.peek() == '-';
  cursor.take('+', '-');
  const Mantissa mantissa = readMantissa(cursor);
  const bool exponentLetter = cursor.take('E', 'e') || cursor.take('D', 'd');
  const int power = mantissa.power + (exponentLetter ? readExponent(cursor) : 0);
  cursor.skipBlanks();

  ReadNumber number;
  number.whole = !mantissa.point && !exponentLetter;
  if (mantissa.count > 0) {
    const double magnitude = scaledDigits(mantissa, power);
    number.value = negative ? -magnitude : magnitude;
  }
  return number;
}

/// The radix form, the cursor just past the "&": its 32 bits, the cursor on the byte after them.
std::uint32_t readRadixBits(Cursor& cursor) {
  unsigned base = 8;
  if (cursor.take('H', 'h')) {
    base = 16;
  } else {
    cursor.take('O', 'o');
  }
  const bool negative = cursor.peek() == '-';
  cursor.take('+', '-');
  std::uint32_t bits = 0;
  for (int digit; (digit = digitValue(cursor.peek(), base)) >= 0; ++cursor.at) {
    const auto value = static_cast<std::uint32_t>(digit);
    if (bits > (UINT32_MAX - value) / base) break;  // it would carry past 32 bits
    bits = bits * base + value;
  }
  return negative ? 0u - bits : bits;
}

/// The radix form with `type` after it: 32 bits read as signed 16 when their upper half is zero,
/// unless the type character is "&".
ReadNumber radixNumber(std::uint32_t bits, char type) {
  ReadNumber number;
  if (type != '&' && (bits >> 16) == 0) {
    number.value = static_cast<std::int16_t>(bits);
  } else {
    number.value = static_cast<std::int32_t>(bits);
  }
  return number;
}

/// Whether the number fits `type`: false when it is "%" or "&" and the number is not a whole one
/// in its range.
bool fitsType(char type, const ReadNumber& number) {
  double low = 0;
  double high = 0;
  if (type == '%') {
    low = INT16_MIN;
    high = INT16_MAX;
  } else if (type == '&') {
    low = INT32_MIN;
    high = INT32_MAX;
  } else {
    return true;
  }
  return number.whole && number.value >= low && number.value <= high;
}

/// A raw field of one to nine ASCII digits after an optional sign, the common counter line, read
/// straight to its Count.
std::optional<Count> plainWholeCount(std::string_view raw) {
  const bool negative = !raw.empty() && raw.front() == '-';
  if (!raw.empty() && (negative || raw.front() == '+')) raw.remove_prefix(1);
  if (raw.empty() || raw.size() > 9) return std::nullopt;
  std::int32_t whole = 0;
  for (const char c : raw) {
    if (!isDigit(c)) return std::nullopt;
    whole = whole * 10 + (c - '0');
  }
  // Every such whole number is exact as a double, so one rounding to single gives the same Count
  // as the general path; an integer negation keeps "-0" a positive zero.
  return static_cast<Count>(negative ? -whole : whole);
}

/// The numeric value of `text`, or the failure that it is.
struct ValueReading {
  double value = 0;
  std::optional<Failure> failure;
};

ValueReading readValue(std::string_view text) {
  Cursor cursor{text.substr(0, kExaminedLength)};
  while (isLeadingBlank(cursor.peek())) ++cursor.at;
  ReadNumber number;
  if (cursor.peek() == '&') {
    ++cursor.at;
    const std::uint32_t bits = readRadixBits(cursor);
    number = radixNumber(bits, cursor.peek());
  } else {
    number = readDecimal(cursor);
    if (std::isinf(number.value)) return {number.value, Failure::Overflow};
  }
  if (!fitsType(cursor.peek(), number)) return {number.value, Failure::TypeMismatch};
  return {number.value, std::nullopt};
}

/// The Count of a number field's raw bytes, or the failure that it is.
ValueReading readCount(std::string_view raw) {
  if (const std::optional<Count> count = plainWholeCount(raw)) return {*count, std::nullopt};
  ValueReading reading = readValue(raw);
  if (!reading.failure && std::fabs(reading.value) >= kCountOverflow) {
    reading.failure = Failure::Overflow;
  }
  return reading;
}

}  // namespace

NumericValue numericValue(std::string_view text, const Where& where) {
  const ValueReading reading = readValue(text);
  if (reading.failure) raiseRunFailure(*reading.failure, where);
  return reading.value;
}

Count countValue(std::string_view raw, const Where& where) {
  const ValueReading reading = readCount(raw);
  if (reading.failure) raiseRunFailure(*reading.failure, where);
  return static_cast<Count>(reading.value);
}

std::optional<Count> countValueIfValid(std::string_view raw) {
  const ValueReading reading = readCount(raw);
  if (reading.failure) return std::nullopt;
  return static_cast<Count>(reading.value);
}

}  // namespace molven
