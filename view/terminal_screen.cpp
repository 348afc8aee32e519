/*
 * Appends each drawing call's result straight to the caller's string, with every escape going
 * through one colour check.
 */
#include "view/terminal_screen.h"

#include "view/attribute_sgr.h"
#include "view/cp437.h"

namespace molven::view {

TerminalScreen::TerminalScreen(Colour colour, std::string& out) : colour_(colour), out_(out) {}

void TerminalScreen::write(std::string_view characters) {
  for (char character : characters) {
    // Plain char may be signed, so 0xDB could be negative and fail the test below; the cast makes
    // it 219.
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 0x80) {
      out_ += cp437UpperToUtf8(byte);
    } else {
      out_ += character;
    }
  }
}

void TerminalScreen::newLine() { out_ += '\n'; }

void TerminalScreen::setAttribute(std::uint8_t attribute) { writeEscape(attributeSgr(attribute)); }

void TerminalScreen::blinkOn() { writeEscape("\x1b[5m"); }

// Erasing leaves the cursor in place, so the second escape homes it; with colour off, earlier text
// simply stays.
void TerminalScreen::clear() { writeEscape("\x1b[2J\x1b[H"); }

void TerminalScreen::finish() { writeEscape("\x1b[0m"); }

void TerminalScreen::writeEscape(std::string_view escape) {
  if (colour_ == Colour::On) {
    out_ += escape;
  }
}

}  // namespace molven::view
