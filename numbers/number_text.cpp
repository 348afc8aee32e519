#include "numbers/number_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "numbers/numeric_value.h"

namespace molven {
namespace {

/// The digits the exact value is rounded to before the number text's own rounding.
constexpr int kExactDigits = 16;
/// Significant digits of the number text, and its fixed-form limit.
constexpr int kNumberTextDigits = 7;
/// Significant digits that make any Count read back exactly, and the record form's fixed-form
/// limit when it needs more than the number text's.
constexpr int kRecordDigits = 9;

/// A magnitude as D x 10^E: D is `count` digits with no leading zero and no trailing zero
/// (zero itself is the one digit "0").
struct Decimal {
  std::array<char, kExactDigits> digits{};
  int count = 0;
  int exponent = 0;

  std::string_view text() const { return {digits.data(), static_cast<std::size_t>(count)}; }
  char& digit(int index) { return digits[static_cast<std::size_t>(index)]; }
};

/// Moves trailing zeros of D into E.
void dropTrailingZeros(Decimal& decimal) {
  while (decimal.count > 1 && decimal.digit(decimal.count - 1) == '0') {
    --decimal.count;
    ++decimal.exponent;
  }
}

/// A positive `magnitude` correctly rounded to `significant` digits (nearest). Every Count is
/// finite: reading and adding fail beyond the single range.
Decimal roundedDigits(double magnitude, int significant) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, magnitude);
  Decimal decimal;
  const char* at = buffer;
  for (; *at != 'e'; ++at) {
    if (*at != '.') decimal.digit(decimal.count++) = *at;
  }
  decimal.exponent = std::atoi(at + 1) - (decimal.count - 1);
  dropTrailingZeros(decimal);
  return decimal;
}

/// Keeps the first `keep` digits; the first digit cut decides alone, 5 to 9 rounding up.
void roundHalfUp(Decimal& decimal, int keep) {
  if (decimal.count <= keep) return;
  const bool up = decimal.digit(keep) >= '5';
  decimal.exponent += decimal.count - keep;
  decimal.count = keep;
  if (up) {
    int at = keep - 1;
    while (at >= 0 && decimal.digit(at) == '9') decimal.digit(at--) = '0';
    if (at >= 0) {
      ++decimal.digit(at);
    } else {  // all nines: 10^keep
      decimal.digits[0] = '1';
      decimal.count = 1;
      decimal.exponent += keep;
    }
  }
  dropTrailingZeros(decimal);
}

/// The digits of the number text of a Count's magnitude.
Decimal numberTextDigits(Count value) {
  if (value == 0) return Decimal{{'0'}, 1, 0};
  Decimal decimal = roundedDigits(std::fabs(static_cast<double>(value)), kExactDigits);
  roundHalfUp(decimal, kNumberTextDigits);
  return decimal;
}

/// `decimal` in fixed form, or in exponent form when its exponent or its digits before the point
/// pass `fixedLimit`.
Text layout(const Decimal& decimal, int fixedLimit) {
  const std::string_view digits = decimal.text();
  const int n = decimal.count;
  const int e = decimal.exponent;
  const int before = n + e;  // digits before the point
  Text text;
  if (std::abs(e) > fixedLimit || before > fixedLimit) {
    text += digits.front();
    if (n > 1) {
      text += '.';
      text += digits.substr(1);
    }
    const int power = e + n - 1;
    text += power >= 0 ? "E+" : "E-";
    text += static_cast<char>('0' + std::abs(power) / 10);
    text += static_cast<char>('0' + std::abs(power) % 10);
  } else if (before <= 0) {
    text += '.';
    text.append(static_cast<std::size_t>(-before), '0');
    text += digits;
  } else if (before < n) {
    text += digits.substr(0, static_cast<std::size_t>(before));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(before));
  } else {
    text += digits;
    text.append(static_cast<std::size_t>(before - n), '0');
  }
  return text;
}

}  // namespace

Text numberText(Count value) {
  return (value < 0 ? "-" : " ") + layout(numberTextDigits(value), kNumberTextDigits);
}

Text displayForm(Count value) { return numberText(value) + ' '; }

Text recordForm(Count value) {
  const Text sign = value < 0 ? "-" : "";
  Text text = sign + layout(numberTextDigits(value), kNumberTextDigits);
  // A zero of either sign reads back as zero; nine digits always read back.
  for (int digits = kNumberTextDigits + 1; digits <= kRecordDigits && countValue(text) != value;
       ++digits) {
    text =
        sign + layout(roundedDigits(std::fabs(static_cast<double>(value)), digits), kRecordDigits);
  }
  return text;
}

}  // namespace molven
