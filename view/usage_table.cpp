#include "view/usage_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "view/attribute_sgr.h"
#include "view/baseline_note.h"
#include "view/calendar.h"
#include "view/cp437.h"
#include "view/door_colours.h"
#include "view/door_name.h"
#include "view/uses_text.h"

namespace molven::view {

namespace {

/// The widest a line gets.
constexpr std::size_t kWidth = 80;
/// The most columns a door's name takes.
constexpr std::size_t kNameCells = 20;
/// The fewest columns a day's number takes, room for a month's name.
constexpr std::size_t kFewestCellDigits = 3;
/// The bar's characters in code page 437: a full block and a left half block.
constexpr unsigned char kFullBlock = 0xDB;
constexpr unsigned char kHalfBlock = 0xDD;
/// The row and column headings.
constexpr std::string_view kDoorHeading = "Door";
constexpr std::string_view kTotalHeading = "Total";
constexpr std::string_view kUsesHeading = "Uses";

/// The months' short names.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// `text` padded on the right with spaces to `width` columns.
std::string leftAligned(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

/// `text` padded on the left with spaces to `width` columns.
std::string rightAligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

/// Appends `line` without its trailing spaces, then a line end.
void putLine(std::string line, std::string& out) {
  line.erase(line.find_last_not_of(' ') + 1);
  out += line;
  out += '\n';
}

/// What the table is drawn from: the texts of its cells and how wide they are.
struct Layout {
  std::vector<std::string> names;               ///< each row's shown name, cut to fit
  std::vector<std::vector<std::string>> cells;  ///< each row's cells, the Total row's last
  std::size_t nameWidth = 0;                    ///< the name column's width
  std::size_t cellWidth = 0;                    ///< a day column's width, its space included
};

/// The table's texts and widths.
Layout layOut(const UsageWindow& window) {
  Layout layout;
  layout.nameWidth = kTotalHeading.size();
  std::size_t digits = kFewestCellDigits;
  const auto addRow = [&](const std::vector<double>& uses) {
    std::vector<std::string>& texts = layout.cells.emplace_back();
    for (const double value : uses) {
      texts.push_back(usesText(value));
      digits = std::max(digits, texts.back().size());
    }
  };
  for (const DoorRow& row : window.rows) {
    layout.names.push_back(shownName(row.name, kNameCells));
    layout.nameWidth = std::max(layout.nameWidth, layout.names.back().size());
    addRow(row.uses);
  }
  layout.names.emplace_back(kTotalHeading);
  addRow(dayTotals(window));
  layout.cellWidth = digits + 1;
  return layout;
}

/// Appends the table's panel of the days at places `first` to `last` (excluded) of the window.
void putPanel(const UsageWindow& window, const Layout& layout, std::size_t first, std::size_t last,
              std::string& out) {
  std::string months(layout.nameWidth, ' ');
  std::string days = leftAligned(std::string(kDoorHeading), layout.nameWidth);
  for (std::size_t place = first; place < last; ++place) {
    const std::string date = dateText(window.firstDay + static_cast<long>(place));
    const std::string dayOfMonth = date.substr(8, 2);
    const bool monthStarts = place == first || dayOfMonth == "01";
    const auto month = static_cast<std::size_t>(std::stoi(date.substr(5, 2)) - 1);
    months += rightAligned(monthStarts ? std::string(kMonths[month]) : "", layout.cellWidth);
    days += rightAligned(dayOfMonth, layout.cellWidth);
  }
  putLine(months, out);
  putLine(days, out);
  for (std::size_t row = 0; row < layout.names.size(); ++row) {
    // Padded in cells, then converted: a cell may take more than one byte of UTF-8.
    std::string line = cp437ToUtf8(leftAligned(layout.names[row], layout.nameWidth));
    for (std::size_t place = first; place < last; ++place) {
      line += rightAligned(layout.cells[row][place], layout.cellWidth);
    }
    putLine(line, out);
  }
}

/// The bar of `total` out of `largest` in `cells` columns: full blocks and perhaps a half one,
/// at least a half one when `total` is above 0.
std::string bar(double total, double largest, std::size_t cells) {
  if (total <= 0 || largest <= 0) {
    return "";
  }
  const double halves = std::round(total / largest * static_cast<double>(2 * cells));
  const auto count = std::max<std::size_t>(1, static_cast<std::size_t>(halves));
  std::string shown;
  for (std::size_t i = 0; i < count / 2; ++i) {
    shown += cp437UpperToUtf8(kFullBlock);
  }
  if (count % 2 != 0) {
    shown += cp437UpperToUtf8(kHalfBlock);
  }
  return shown;
}

/// Appends each door's total and its bar, then the total of all.
void putBars(const UsageWindow& window, const Layout& layout, Colour colour, std::string& out) {
  std::vector<std::string> totals;
  std::vector<double> values;
  for (const DoorRow& row : window.rows) {
    values.push_back(totalUses(row));
    totals.push_back(usesText(values.back()));
  }
  const double all = std::accumulate(values.begin(), values.end(), 0.0);
  const std::size_t totalWidth = std::max(kUsesHeading.size(), usesText(all).size());
  const double largest = *std::max_element(values.begin(), values.end());
  const std::size_t barCells = kWidth - layout.nameWidth - totalWidth - 2;
  putLine(leftAligned(std::string(kDoorHeading), layout.nameWidth) + ' ' +
              rightAligned(std::string(kUsesHeading), totalWidth),
          out);
  for (std::size_t row = 0; row < window.rows.size(); ++row) {
    std::string line = cp437ToUtf8(leftAligned(layout.names[row], layout.nameWidth)) + ' ' +
                       rightAligned(totals[row], totalWidth);
    const std::string shown = bar(values[row], largest, barCells);
    if (shown.empty()) {
      putLine(line, out);
      continue;
    }
    line += ' ';
    if (colour == Colour::On) {
      line += attributeSgr(doorAttribute(window.rows[row].door)) + shown + "\x1b[0m";
    } else {
      line += shown;
    }
    putLine(line, out);
  }
  putLine(leftAligned(std::string(kTotalHeading), layout.nameWidth) + ' ' +
              rightAligned(usesText(all), totalWidth),
          out);
}

/// Appends the line that names the baseline's day, when the window shows it.
void putBaseline(const UsageWindow& window, std::string& out) {
  if (window.baselineDay) {
    putLine(baselineNote(*window.baselineDay), out);
  }
}

/// Appends a line for each reset in the window: the door and the day.
void putResets(const UsageWindow& window, std::string& out) {
  constexpr std::string_view kReset = ": counter reset on ";
  const std::size_t nameCells = kWidth - kReset.size() - std::string_view("YYYY-MM-DD").size();
  bool first = true;
  for (const DoorRow& row : window.rows) {
    for (std::size_t place = 0; place < row.resets.size(); ++place) {
      if (!row.resets[place]) {
        continue;
      }
      if (first) {
        out += '\n';
        first = false;
      }
      putLine(cp437ToUtf8(shownName(row.name, nameCells)) + std::string(kReset) +
                  dateText(window.firstDay + static_cast<long>(place)),
              out);
    }
  }
}

}  // namespace

std::string usageTable(const UsageWindow& window, Colour colour) {
  std::string out;
  if (window.rows.empty()) {
    out += "The door history holds no whole run yet.\n";
    return out;
  }
  out +=
      "Door uses per day, " + dateText(window.firstDay) + " to " + dateText(window.lastDay) + "\n";
  const Layout layout = layOut(window);
  const std::size_t dayCount = window.rows.front().uses.size();
  const std::size_t perPanel =
      std::max<std::size_t>(1, (kWidth - layout.nameWidth) / layout.cellWidth);
  for (std::size_t first = 0; first < dayCount; first += perPanel) {
    out += '\n';
    putPanel(window, layout, first, std::min(dayCount, first + perPanel), out);
  }
  putBaseline(window, out);
  out += '\n';
  putBars(window, layout, colour, out);
  putResets(window, out);
  return out;
}

}  // namespace molven::view
