#include "view/usage_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "view/baseline_note.h"
#include "view/calendar.h"
#include "view/door_colours.h"
#include "view/door_name.h"
#include "view/uses_text.h"

namespace molven::view {

namespace {

/// The chart's width, in pixels.
constexpr double kWidth = 720;
/// Where the plot stands in the chart.
constexpr double kPlotLeft = 56;
constexpr double kPlotRight = 16;
constexpr double kPlotTop = 32;
constexpr double kPlotHeight = 200;
/// The share of a day's slot its bar takes, in the slot's middle.
constexpr double kBarShare = 0.7;
/// The fewest pixels between two dates under the plot.
constexpr double kDateRoom = 44;
/// The legend: where it starts below the plot, the size of an entry, how many stand in a row.
/// An entry is its colour's square, then its name from 18 pixels in: 27 characters of the
/// monospace font at 11 pixels take 179 pixels, so a whole name ends 19 pixels before the next
/// entry's square.
constexpr double kLegendGap = 36;
constexpr double kLegendRow = 18;
constexpr double kLegendColumn = 216;
constexpr std::size_t kLegendPerRow = 3;
/// The most characters of a door's name in the legend: a whole name of molven.cfg.
constexpr std::size_t kNameCells = 27;
/// The font of the names in the legend, the bulletin's own, each character one cell wide.
constexpr std::string_view kNameFont = "DejaVu Sans Mono, monospace";
/// The colour of the axes and the text.
constexpr std::string_view kInk = "#aaa";

/// `value` as an SVG number, to a hundredth of a pixel.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string shown = text;
  shown.erase(shown.find_last_not_of('0') + 1);
  if (shown.back() == '.') {
    shown.pop_back();
  }
  return shown == "-0" ? "0" : shown;
}

/// `text` (UTF-8) escaped for HTML text or an attribute's value.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char character : text) {
    switch (character) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += character;
    }
  }
  return out;
}

/// A door's name for the chart: shown, cut, converted and escaped.
std::string chartName(const DoorRow& row) {
  return escaped(cp437ToUtf8(shownName(row.name, kNameCells)));
}

/// A filled rectangle.
std::string rect(double x, double y, double width, double height, std::string_view fill) {
  return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) +
         "\" height=\"" + number(height) + "\" fill=\"" + std::string(fill) + "\"";
}

/// A text at (`x`, `y`), anchored as `anchor` says, in the chart's font or in `font`.
std::string text(double x, double y, std::string_view anchor, const std::string& content,
                 std::string_view font = {}) {
  const std::string fontFamily = font.empty() ? "" : " font-family=\"" + std::string(font) + "\"";
  return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" +
         std::string(anchor) + "\"" + fontFamily + ">" + content + "</text>\n";
}

/// The smallest of 1, 2 or 5 times a power of ten that is at least `value`; 1 for 0.
double scaleTop(double value) {
  if (value <= 0) {
    return 1;
  }
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (const double step : {1.0, 2.0, 5.0}) {
    if (step * power >= value) {
      return step * power;
    }
  }
  return 10 * power;
}

/// The bars: each day's parts, the first door at the bottom.
std::string bars(const UsageWindow& window, double slot, double scale) {
  std::string out;
  const double bottom = kPlotTop + kPlotHeight;
  const std::size_t dayCount = window.rows.front().uses.size();
  for (std::size_t day = 0; day < dayCount; ++day) {
    const double x = kPlotLeft + slot * (static_cast<double>(day) + (1 - kBarShare) / 2);
    const std::string date = dateText(window.firstDay + static_cast<long>(day));
    double below = 0;
    for (const DoorRow& row : window.rows) {
      const double uses = row.uses[day];
      if (uses <= 0) {
        continue;
      }
      const double top = bottom - (below + uses) * scale;
      out += rect(x, top, slot * kBarShare, uses * scale, doorColourHex(row.door)) + "><title>" +
             chartName(row) + ", " + date + ": " + usesText(uses) + "</title></rect>\n";
      below += uses;
    }
  }
  return out;
}

/// The axes, the marks of the scale and the dates.
std::string axes(const UsageWindow& window, double slot, double top) {
  const double bottom = kPlotTop + kPlotHeight;
  const double plotWidth = kWidth - kPlotLeft - kPlotRight;
  std::string out = rect(kPlotLeft - 1, kPlotTop, 1, kPlotHeight + 1, kInk) + "/>\n" +
                    rect(kPlotLeft - 1, bottom, plotWidth + 1, 1, kInk) + "/>\n";
  for (const double mark : {0.0, top / 2, top}) {
    const double y = bottom - mark / top * kPlotHeight;
    out += rect(kPlotLeft - 5, y, 4, 1, kInk) + "/>\n";
    out += text(kPlotLeft - 8, y + 4, "end", usesText(mark));
  }
  const std::size_t dayCount = window.rows.front().uses.size();
  const auto every = static_cast<std::size_t>(std::ceil(kDateRoom / slot));
  for (std::size_t day = 0; day < dayCount; ++day) {
    if ((dayCount - 1 - day) % every == 0) {
      const std::string date = dateText(window.firstDay + static_cast<long>(day));
      out += text(kPlotLeft + slot * (static_cast<double>(day) + 0.5), bottom + 16, "middle",
                  date.substr(5));
    }
  }
  return out;
}

/// The y of the top of the legend's row `row` (from 0), under the dates.
double legendRowTop(std::size_t row) {
  return kPlotTop + kPlotHeight + kLegendGap + kLegendRow * static_cast<double>(row);
}

/// The rows the legend of `window` takes.
std::size_t legendRows(const UsageWindow& window) {
  return (window.rows.size() + kLegendPerRow - 1) / kLegendPerRow;
}

/// The legend: each door's colour and name, in rows under the dates.
std::string legend(const UsageWindow& window) {
  std::string out;
  for (std::size_t i = 0; i < window.rows.size(); ++i) {
    const double x = kPlotLeft + kLegendColumn * static_cast<double>(i % kLegendPerRow);
    const double y = legendRowTop(i / kLegendPerRow);
    out += rect(x, y, 12, 12, doorColourHex(window.rows[i].door)) + "/>\n";
    out += text(x + 18, y + 11, "start", chartName(window.rows[i]), kNameFont);
  }
  return out;
}

/// The rows under the legend: the baseline's note, when the window shows its day.
std::size_t noteRows(const UsageWindow& window) { return window.baselineDay ? 1 : 0; }

/// The note under the legend that names the baseline's day, when the window shows it.
std::string notes(const UsageWindow& window) {
  if (!window.baselineDay) {
    return "";
  }
  return text(kPlotLeft, legendRowTop(legendRows(window)) + 11, "start",
              baselineNote(*window.baselineDay));
}

}  // namespace

std::string usageChart(const UsageWindow& window) {
  if (window.rows.empty()) {
    return "";
  }
  const std::vector<double> totals = dayTotals(window);
  const double top = scaleTop(*std::max_element(totals.begin(), totals.end()));
  const double slot = (kWidth - kPlotLeft - kPlotRight) / static_cast<double>(totals.size());
  const double height = legendRowTop(legendRows(window) + noteRows(window)) + 8;
  const std::string size = number(kWidth) + "\" height=\"" + number(height);
  std::string chart = R"(<svg class="chart" xmlns="http://www.w3.org/2000/svg" width=")" + size +
                      R"(" viewBox="0 0 )" + number(kWidth) + ' ' + number(height) +
                      R"(" role="img" aria-label="Door uses per day")" +
                      R"( style="display: block; margin-top: 16px; background: #000")" +
                      R"( font-family="DejaVu Sans, sans-serif" font-size="11" fill=")" +
                      std::string(kInk) + "\">\n";
  chart +=
      text(kPlotLeft, 20, "start",
           "Door uses per day, " + dateText(window.firstDay) + " to " + dateText(window.lastDay));
  chart += bars(window, slot, kPlotHeight / top) + axes(window, slot, top) + legend(window) +
           notes(window);
  return chart + "</svg>\n";
}

}  // namespace molven::view
