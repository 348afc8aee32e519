#include "view/wide_text.h"

#include <optional>

namespace molven::view {
namespace {

/// Whether `unit` is the first or the second half of a surrogate pair.
bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/// Appends the UTF-8 bytes of `code` (below 0x110000) to `out`.
void appendUtf8(std::string& out, char32_t code) {
  const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

/// Appends the UTF-16 units of `code` to `out`.
void appendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
    return;
  }
  code -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

/// The length of the UTF-8 sequence a byte starts: 0 for one that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

/// The code point of the `length` bytes of a sequence at `bytes`, or nothing where one of its
/// continuation bytes is not one or it is longer than it needs to be.
std::optional<char32_t> decodeSequence(std::string_view bytes, std::size_t length) {
  constexpr char32_t kLeadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t code = static_cast<unsigned char>(bytes[0]) & kLeadMasks[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < kShortest[length] || code > 0x10FFFF) return std::nullopt;
  return code;
}

}  // namespace

std::string utf8Of(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (isHighSurrogate(code) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, code);
  }
  return out;
}

std::u16string utf16Of(std::string_view bytes) {
  std::u16string out;
  while (!bytes.empty()) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(bytes[0]));
    const std::optional<char32_t> code =
        length == 0 || length > bytes.size() ? std::nullopt : decodeSequence(bytes, length);
    appendUtf16(out, code.value_or(0xFFFD));
    bytes.remove_prefix(code ? length : 1);
  }
  return out;
}

std::u16string extendedPath(std::u16string_view fullPath) {
  if (fullPath.starts_with(u"\\\\?\\") || fullPath.starts_with(u"\\\\.\\")) {
    return std::u16string(fullPath);
  }
  if (fullPath.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  return u"\\\\?\\" + std::u16string(fullPath);
}

}  // namespace molven::view
