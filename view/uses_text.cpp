#include "view/uses_text.h"

#include <array>
#include <charconv>

namespace molven::view {

std::string usesText(double uses) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), uses);
  return {text.data(), result.ptr};
}

}  // namespace molven::view
