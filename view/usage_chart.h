#pragma once
// The history's chart for the web page: an inline SVG element, with no script and nothing it
// loads, of the uses per day as stacked bars, one bar a day, the newest last, and in each bar a
// part for each door with uses that day, the first door at the bottom, in its colour from the
// AVATAR bulletin's cycle (door_colours.h), each part titled with the door, the day and the uses.
//
// The chart is 720 pixels wide, black like the screen above it. The plot's axes are #aaa, the
// left one from the top of the plot to the bottom edge, the bottom one from the left edge across
// the plot; the plot is 200 pixels high, its left edge 56 pixels in and its right 16 in from the
// chart's; its height stands for the largest day's uses rounded up to 1, 2 or 5 times a power of
// ten, marked with that number, its half and 0. Each day has an equal slot of the plot's width,
// its bar the middle 70 percent of it. Under the plot are dates (MM-DD), the newest day's and
// each so many days before it as leaves room for them, and the title above names the first and
// last day in full. Under the dates a legend gives each door's colour and its name, three doors
// to a row: the whole name of up to 27 characters, in the bulletin's monospace font, code page 437
// as UTF-8 with &, <, > and " escaped and control bytes left out. When the window shows the
// history's first run, a line under the legend names its day as the baseline (baseline_note.h).

#include <string>

#include "view/door_usage.h"

namespace molven::view {

/// The chart of `window` as an <svg> element and a line end; empty when the window has no rows.
std::string usageChart(const UsageWindow& window);

}  // namespace molven::view
