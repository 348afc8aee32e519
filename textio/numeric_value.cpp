#include "textio/numeric_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "textio/failure.h"

namespace molven {
namespace {

/// Mantissa digits that take part in the value.
constexpr int kSignificantDigits = 18;
/// An exponent this large overflows or underflows whatever the mantissa; capping it there keeps
/// every sum of exponents well inside an int.
constexpr int kExponentCap = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The bytes a decimal number steps over wherever they stand.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The bytes passed over before a number of either form.
bool isLeadingBlank(char c) { return kLeadingBlanks.find(c) != std::string_view::npos; }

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

/// `count` significant digits times 10^`power`, correctly rounded; too large fails with 6.
double scaledDigits(const char* digits, int count, int power, const Where& where) {
  // Digits, "e", sign and at most six exponent digits.
  char buffer[kSignificantDigits + 9];
  char* end = std::copy(digits, digits + count, buffer);
  *end++ = 'e';
  end = std::to_chars(end, buffer + sizeof buffer - 1, power).ptr;
  *end = '\0';
  const double value = std::strtod(buffer, nullptr);
  if (std::isinf(value)) raiseRunFailure(Failure::Overflow, where);
  return value;
}

/// The significant digits of a mantissa and the power of ten that its point gives them.
struct Mantissa {
  char digits[kSignificantDigits];
  int count = 0;
  int power = 0;
  bool point = false;
};

/// Digits with at most one point; leaves the cursor on the first byte that does not fit.
Mantissa readMantissa(Cursor& cursor) {
  Mantissa mantissa;
  for (;; ++cursor.at) {
    cursor.skipBlanks();
    const char c = cursor.peek();
    if (c == '.' && !mantissa.point) {
      mantissa.point = true;
    } else if (!isDigit(c)) {
      return mantissa;
    } else if (mantissa.count < kSignificantDigits && (mantissa.count > 0 || c != '0')) {
      mantissa.digits[mantissa.count++] = c;
      if (mantissa.point) --mantissa.power;
    } else if (mantissa.count == 0) {
      if (mantissa.point) --mantissa.power;  // a leading zero only places the point
    } else if (!mantissa.point) {
      ++mantissa.power;  // a digit past the kept ones counts as a zero before the point
    }
  }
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
/// the first byte that does not fit, blanks after the number passed over.
ReadNumber readDecimal(Cursor& cursor, const Where& where) {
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
    const double magnitude = scaledDigits(mantissa.digits, mantissa.count, power, where);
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

/// Fails with 13 when `type` is "%" or "&" and the number is not a whole one in its range.
void checkType(char type, const ReadNumber& number, const Where& where) {
  double low = 0;
  double high = 0;
  if (type == '%') {
    low = INT16_MIN;
    high = INT16_MAX;
  } else if (type == '&') {
    low = INT32_MIN;
    high = INT32_MAX;
  } else {
    return;
  }
  if (!number.whole || number.value < low || number.value > high) {
    raiseRunFailure(Failure::TypeMismatch, where);
  }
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

}  // namespace

NumericValue numericValue(std::string_view text, const Where& where) {
  Cursor cursor{text.substr(0, kExaminedLength)};
  while (isLeadingBlank(cursor.peek())) ++cursor.at;
  ReadNumber number;
  if (cursor.peek() == '&') {
    ++cursor.at;
    const std::uint32_t bits = readRadixBits(cursor);
    number = radixNumber(bits, cursor.peek());
  } else {
    number = readDecimal(cursor, where);
  }
  checkType(cursor.peek(), number, where);
  return number.value;
}

Count countValue(std::string_view raw, const Where& where) {
  if (const std::optional<Count> count = plainWholeCount(raw)) return *count;
  const double value = numericValue(raw, where);
  if (std::fabs(value) >= kCountOverflow) raiseRunFailure(Failure::Overflow, where);
  return static_cast<Count>(value);
}

}  // namespace molven
