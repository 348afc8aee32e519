// numericValue and countValue over arbitrary bytes: each gives a finite value or fails with 6
// "Overflow" or 13 "Type mismatch"; bytes past the 255th change nothing; a Count is exactly the
// numeric value rounded to single, or 6 beyond the single range; and a plain decimal text of at
// most 18 significant digits is the C library's correctly rounded conversion of it.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "numbers/decimal_digit.h"
#include "numbers/numeric_value.h"

namespace molven::fuzz {
namespace {

/// The failures a text's value may end with.
bool isValueFailure(int failure) { return failure == 6 || failure == 13; }

/// The same failure, or the same value bit for bit (so the sign of a zero counts).
template <class Value>
bool sameOutcome(const Outcome<Value>& a, const Outcome<Value>& b) {
  return a.failure == b.failure && std::bit_cast<std::uint64_t>(static_cast<double>(a.value)) ==
                                       std::bit_cast<std::uint64_t>(static_cast<double>(b.value));
}

/// Whether `text` is a plain decimal number: an optional "-", digits with at most one point, and
/// an optional "E" or "e" with an optional sign and one to four digits; at most 18 significant
/// digits, not all zeros (whose value is a positive zero whatever the sign), so that every one of
/// them counts, all within the examined bytes.
bool isPlainDecimal(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  int significant = 0;
  bool point = false;
  bool digit = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
    } else if (isDigit(c)) {
      digit = true;
      if (significant > 0 || c != '0') ++significant;
    } else {
      break;
    }
  }
  if (!digit || significant == 0 || significant > 18 || text.size() > kExaminedLength) return false;
  if (at == text.size()) return true;
  if (text[at] != 'E' && text[at] != 'e') return false;
  if (++at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t exponentDigits = text.size() - at;
  if (exponentDigits == 0 || exponentDigits > 4) return false;
  return text.substr(at).find_first_not_of("0123456789") == std::string_view::npos;
}

/// Checks every property on `text`.
void checkText(std::string_view text) {
  const auto value = outcomeOf([&] { return numericValue(text); });
  const auto count = outcomeOf([&] { return countValue(text); });
  check(value.failure == 0 ? std::isfinite(value.value) : isValueFailure(value.failure),
        "numericValue gives a finite double or fails with 6 or 13");
  check(count.failure == 0 ? std::isfinite(count.value) : isValueFailure(count.failure),
        "countValue gives a finite Count or fails with 6 or 13");

  if (text.size() > kExaminedLength) {
    const auto head = outcomeOf([&] { return numericValue(text.substr(0, kExaminedLength)); });
    check(sameOutcome(value, head), "bytes past the 255th change nothing");
  }

  if (isPlainDecimal(text)) {
    const double converted = std::strtod(std::string(text).c_str(), nullptr);
    check(std::isinf(converted) ? value.failure == 6 : sameOutcome(value, {converted, 0}),
          "a plain decimal text is its correctly rounded value");
  }

  if (value.failure != 0) {
    check(count.failure == value.failure, "countValue fails as numericValue does");
  } else if (std::fabs(value.value) >= kCountOverflow) {
    check(count.failure == 6, "a value beyond the single range fails with 6 as a Count");
  } else {
    const Outcome<Count> rounded{static_cast<Count>(value.value), 0};
    check(sameOutcome(count, rounded), "a Count is the numeric value rounded to single");
  }
}

}  // namespace
}  // namespace molven::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  molven::fuzz::checkText({reinterpret_cast<const char*>(data), size});
  return 0;
}
