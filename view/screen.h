#pragma once
// What a decoded bulletin is drawn on: the decoder hands over characters, line ends and the
// AVATAR codes' effects, and a screen turns them into its own output (terminal text, a web page).

#include <cstdint>
#include <string_view>

namespace molven::view {

/// A place to draw a bulletin on, from its first character to finish().
class Screen {
 public:
  virtual ~Screen() = default;

  /// Draws `characters` in the current attribute: code page 437 bytes that show as one character
  /// cell each, that is tab, 0x20 to 0x7E and 0x80 to 0xFF; never a line end or another control.
  virtual void write(std::string_view characters) = 0;
  /// Ends the current line; the next character goes to the start of the next one.
  virtual void newLine() = 0;
  /// Makes `attribute` (see attribute_sgr.h for its bits) the current attribute; it ends blink
  /// turned on by blinkOn().
  virtual void setAttribute(std::uint8_t attribute) = 0;
  /// Makes what follows blink, until the next setAttribute().
  virtual void blinkOn() = 0;
  /// Clears the screen; what follows starts at its top left.
  virtual void clear() = 0;
  /// Ends the output, once, after the last character.
  virtual void finish() = 0;
};

}  // namespace molven::view
