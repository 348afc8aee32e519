#pragma once
// A bulletin as text for a modern terminal: code page 437 as UTF-8, a line end as "\n", and with
// colour on the AVATAR codes as ANSI escapes:
//   set attribute   attributeSgr(a) (attribute_sgr.h)
//   blink on        ESC [ 5 m
//   clear           ESC [ 2 J  ESC [ H
//   finish          ESC [ 0 m, so the terminal's own colours come back
// With colour off no escape is written at all.

#include <string>
#include <string_view>

#include "view/screen.h"

namespace molven::view {

/// Whether a terminal screen writes escapes.
enum class Colour { On, Off };

/// A screen that appends terminal text to a string.
class TerminalScreen final : public Screen {
 public:
  /// A screen appending to `out`, which must outlive it.
  TerminalScreen(Colour colour, std::string& out);

  void write(std::string_view characters) override;
  void newLine() override;
  void setAttribute(std::uint8_t attribute) override;
  void blinkOn() override;
  void clear() override;
  void finish() override;

 private:
  /// Appends `escape` when colour is on.
  void writeEscape(std::string_view escape);

  Colour colour_;     ///< whether escapes are written
  std::string& out_;  ///< where the text goes
};

}  // namespace molven::view
