#pragma once
// A bulletin as a standalone HTML page (UTF-8) for a board's web page: the PC's 80-column text
// screen in a monospace font, light grey on black until an attribute says otherwise.
//
// Each run of characters in one attribute is a span with the classes of its colours, "f0" to
// "f15" for the foreground and "b0" to "b7" for the background in PC order, and "k" when it
// blinks; the page's style sheet gives them the PC's sixteen colours and makes blinking text
// vanish half of each second (not at all where the reader asks for reduced motion). Every
// character is written as text: &, < and > are escaped, code page 437 becomes UTF-8, a tab
// becomes spaces up to the next multiple of eight columns, so no byte of a bulletin can become
// markup. A row holds 80 characters; the 81st starts the next row, as on the PC's screen, and a
// line end right after the 80th ends that same row. A clear starts a new screen: the page shows
// only what comes after the last clear. Markup given to the page (the history's chart) follows
// the screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "view/screen.h"

namespace molven::view {

/// A screen that appends an HTML page to a string: its head when made, its end at finish().
class HtmlScreen final : public Screen {
 public:
  /// A page titled `title` (any bytes; printable ASCII is kept, anything else shows as '?'),
  /// appending to `out`, which must outlive it, with the markup `belowScreen` under the screen.
  HtmlScreen(std::string_view title, std::string& out, std::string belowScreen = {});

  void write(std::string_view characters) override;
  void newLine() override;
  void setAttribute(std::uint8_t attribute) override;
  void blinkOn() override;
  void clear() override;
  void finish() override;

 private:
  /// Writes one character cell, starting a new row first when this one is full.
  void writeCell(unsigned char byte);
  /// Ends the current row.
  void endRow();
  /// Opens the span of the current attribute unless one is open.
  void openSpan();
  /// Closes the open span, if any.
  void closeSpan();

  std::string& out_;               ///< where the page goes
  std::string belowScreen_;        ///< markup under the screen
  std::uint8_t attribute_ = 0x07;  ///< the current attribute
  bool blink_ = false;             ///< blink turned on since the last attribute
  bool spanOpen_ = false;          ///< a span of the current attribute is open
  int column_ = 0;                 ///< cells written to the current row
};

}  // namespace molven::view
