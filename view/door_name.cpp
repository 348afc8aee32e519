/*
 * Filters and cuts a name while one byte is still one cell; conversion to UTF-8 is a separate
 * step, since there a byte from 0x80 takes several bytes and a cut could split it.
 */
#include "view/door_name.h"

#include "view/cp437.h"

namespace molven::view {

std::string shownName(std::string_view name, std::size_t cells) {
  std::string shown;
  for (const char character : name) {
    const auto byte = static_cast<unsigned char>(character);
    if (shown.size() == cells) {
      break;
    }
    // A dropped byte uses up no cell.
    if (byte >= 0x20 && byte != 0x7F) {
      shown += character;
    }
  }
  return shown;
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string text;
  for (const char character : bytes) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 0x80) {
      text += cp437UpperToUtf8(byte);
    } else {
      text += character;
    }
  }
  return text;
}

}  // namespace molven::view
