#include "view/html_screen.h"

#include <array>
#include <utility>

#include "view/cp437.h"

namespace molven::view {

namespace {

/// Character cells in a row of the PC's text screen.
constexpr int kColumns = 80;
/// A tab moves to the next multiple of this many columns.
constexpr int kTabWidth = 8;
/// The attribute bit for blink.
constexpr std::uint8_t kBlinkBit = 0x80;

/// The page up to its title.
constexpr std::string_view kHeadStart =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"molven-view\">\n"
    "<title>";

/// The page from its title to the first screen. The sixteen colours are the PC's, in PC order.
constexpr std::string_view kHeadEnd =
    "</title>\n"
    "<style>\n"
    "body { margin: 0; padding: 1em; background: #000; }\n"
    ".screen { margin: 0; width: 80ch; overflow: hidden; white-space: pre; color: #aaa;\n"
    "  background: #000;\n"
    "  font: 16px/normal \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; }\n"
    ".screen:not(:last-of-type) { display: none; }\n"
    ".f0 { color: #000; } .f1 { color: #00a; } .f2 { color: #0a0; } .f3 { color: #0aa; }\n"
    ".f4 { color: #a00; } .f5 { color: #a0a; } .f6 { color: #a50; } .f7 { color: #aaa; }\n"
    ".f8 { color: #555; } .f9 { color: #55f; } .f10 { color: #5f5; } .f11 { color: #5ff; }\n"
    ".f12 { color: #f55; } .f13 { color: #f5f; } .f14 { color: #ff5; } .f15 { color: #fff; }\n"
    ".b0 { background: #000; } .b1 { background: #00a; } .b2 { background: #0a0; }\n"
    ".b3 { background: #0aa; } .b4 { background: #a00; } .b5 { background: #a0a; }\n"
    ".b6 { background: #a50; } .b7 { background: #aaa; }\n"
    ".k { animation: blink 1s step-end infinite; }\n"
    "@keyframes blink { 50% { color: transparent; } }\n"
    "@media (prefers-reduced-motion: reduce) { .k { animation: none; } }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";

/// Starts a screen. The newline after the tag is the one the HTML parser drops, so a bulletin
/// that starts with an empty line keeps it.
constexpr std::string_view kScreenStart = "<pre class=\"screen\">\n";
/// Ends a screen.
constexpr std::string_view kScreenEnd = "</pre>\n";

/// The number `value` (0 to 15) in decimal.
std::string_view decimal(unsigned value) {
  static constexpr std::array<std::string_view, 16> kDecimal = {
      "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
  return kDecimal[value];
}

/// Appends `byte` to `out` as HTML text.
void appendText(unsigned char byte, std::string& out) {
  switch (byte) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default:
      if (byte >= 0x80) {
        out += cp437UpperToUtf8(byte);
      } else {
        out += static_cast<char>(byte);
      }
  }
}

}  // namespace

HtmlScreen::HtmlScreen(std::string_view title, std::string& out, std::string belowScreen)
    : out_(out), belowScreen_(std::move(belowScreen)) {
  out_ += kHeadStart;
  for (char character : title) {
    const auto byte = static_cast<unsigned char>(character);
    appendText(byte >= 0x20 && byte < 0x7F ? byte : '?', out_);
  }
  out_ += kHeadEnd;
  out_ += kScreenStart;
}

void HtmlScreen::write(std::string_view characters) {
  for (char character : characters) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte != '\t') {
      writeCell(byte);
      continue;
    }
    do {
      writeCell(' ');
    } while (column_ % kTabWidth != 0);
  }
}

void HtmlScreen::newLine() { endRow(); }

void HtmlScreen::setAttribute(std::uint8_t attribute) {
  closeSpan();
  attribute_ = attribute;
  blink_ = false;
}

void HtmlScreen::blinkOn() {
  closeSpan();
  blink_ = true;
}

void HtmlScreen::clear() {
  closeSpan();
  out_ += kScreenEnd;
  out_ += kScreenStart;
  column_ = 0;
}

void HtmlScreen::finish() {
  closeSpan();
  out_ += kScreenEnd;
  out_ += belowScreen_;
  out_ += "</body>\n</html>\n";
}

void HtmlScreen::writeCell(unsigned char byte) {
  if (column_ == kColumns) {
    endRow();
  }
  openSpan();
  appendText(byte, out_);
  ++column_;
}

void HtmlScreen::endRow() {
  closeSpan();
  out_ += '\n';
  column_ = 0;
}

void HtmlScreen::openSpan() {
  if (spanOpen_) {
    return;
  }
  out_ += "<span class=\"f";
  out_ += decimal(attribute_ & 0x0Fu);
  out_ += " b";
  out_ += decimal((attribute_ >> 4) & 0x07u);
  if (blink_ || (attribute_ & kBlinkBit) != 0) {
    out_ += " k";
  }
  out_ += "\">";
  spanOpen_ = true;
}

void HtmlScreen::closeSpan() {
  if (spanOpen_) {
    out_ += "</span>";
    spanOpen_ = false;
  }
}

}  // namespace molven::view
