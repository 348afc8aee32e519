// The texts of a Count over arbitrary bit patterns (the finite ones): the display form has the
// sign position, at most seven significant digits and a trailing space, is laid out in fixed
// form wherever that needs no more than seven digits before or seven places after the point,
// and reads back within its rounding; the record form reads back as exactly the same Count.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "numbers/decimal_digit.h"
#include "numbers/number_text.h"
#include "numbers/numeric_value.h"

namespace molven::fuzz {
namespace {

/// Significant digits, digits before the point and places after it of the number text.
constexpr int kDigits = 7;

/// The layout of the digits of a number text, without its sign position.
struct Layout {
  std::string_view mantissa;  ///< the digits with their point, before any "E"
  int power = 0;              ///< the exponent after "E", 0 in fixed form
  bool exponentForm = false;
};

/// Splits `body` into its mantissa and exponent; false when it has neither form.
bool parseLayout(std::string_view body, Layout& layout) {
  const std::size_t e = body.find('E');
  layout.exponentForm = e != std::string_view::npos;
  layout.mantissa = body.substr(0, e);
  if (layout.exponentForm) {
    const std::string_view power = body.substr(e + 1);
    if (power.size() != 3 || (power[0] != '+' && power[0] != '-') || !isDigit(power[1]) ||
        !isDigit(power[2])) {
      return false;
    }
    layout.power = (power[1] - '0') * 10 + (power[2] - '0');
    if (power[0] == '-') layout.power = -layout.power;
  }
  int points = 0;
  for (const char c : layout.mantissa) {
    if (c == '.') {
      ++points;
    } else if (!isDigit(c)) {
      return false;
    }
  }
  return points <= 1 && !layout.mantissa.empty() && layout.mantissa != ".";
}

/// Checks the number text `body` of `value` without its sign position.
void checkLayout(std::string_view body, Count value) {
  Layout layout;
  check(parseLayout(body, layout), "the number text is digits, a point and an exponent");
  const std::string_view mantissa = layout.mantissa;
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view places = point < mantissa.size() ? mantissa.substr(point + 1) : "";
  const std::size_t firstSignificant = mantissa.find_first_of("123456789");
  check(value == 0 ? body == "0" : firstSignificant != std::string_view::npos,
        "zero alone is written 0");
  if (value == 0) return;

  check(places.empty() || places.back() != '0', "no trailing zero after the point");
  const std::size_t significant =
      mantissa.size() - firstSignificant - (firstSignificant < point && point < mantissa.size());
  check(significant <= kDigits, "at most seven significant digits");
  if (layout.exponentForm) {
    check(whole.size() == 1 && whole[0] != '0', "the exponent form has one digit before the point");
    check(point + 1 != mantissa.size(), "the exponent form has no point without digits after it");
    const int n = static_cast<int>(significant);
    check(layout.power + 1 > kDigits || n - 1 - layout.power > kDigits,
          "the exponent form only where the fixed form needs more than seven digits or places");
  } else {
    check(whole.size() <= kDigits && places.size() <= kDigits,
          "the fixed form has at most seven digits before and seven places after the point");
    check(whole.empty() || whole[0] != '0', "the fixed form has no leading zero");
  }

  const double magnitude = std::fabs(static_cast<double>(value));
  const double written = numericValue(body);
  check(std::fabs(written - magnitude) <= 5.0000001e-7 * magnitude,
        "the number text reads back within half a unit of its seventh digit");
  if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
    check(body == std::to_string(static_cast<long>(magnitude)),
          "a whole number of up to seven digits is written in full");
  }
}

/// Checks the display form and the record form of a finite `value`.
void checkForms(Count value) {
  const Text text = numberText(value);
  const Text display = displayForm(value);
  check(display == text + ' ', "the display form is the number text and a space");
  check(text.size() >= 2 && text[0] == (value < 0 ? '-' : ' '),
        "the sign position is a space, or - for a negative value");
  checkLayout(std::string_view(text).substr(1), value);

  const Text record = recordForm(value);
  check(!record.empty() && record.front() != ' ' && record.back() != ' ',
        "the record form has no space");
  check((record[0] == '-') == (value < 0), "the record form keeps the minus sign");
  const Count back = countValue(record);
  check(value == 0 ? std::bit_cast<std::uint32_t>(back) == 0
                   : std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(value),
        "the record form reads back as the same Count (a zero as positive zero)");
}

}  // namespace
}  // namespace molven::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t bits = 0;
  if (size < sizeof bits) return 0;
  std::memcpy(&bits, data, sizeof bits);
  const auto value = std::bit_cast<molven::Count>(bits);
  if (std::isfinite(value)) molven::fuzz::checkForms(value);
  return 0;
}
