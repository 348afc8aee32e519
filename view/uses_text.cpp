#include "view/uses_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace molven::view {

std::string usesText(double uses) {
  std::array<char, 32> text{};
  // A whole number is shown whole; a fraction to the precision of the counts it comes from,
  // which are single precision, so 1.3 less 1 shows as 0.3.
  const auto result =
      std::trunc(uses) == uses
          ? std::to_chars(text.data(), text.data() + text.size(), uses)
          : std::to_chars(text.data(), text.data() + text.size(), static_cast<float>(uses));
  return {text.data(), result.ptr};
}

}  // namespace molven::view
