#pragma once
// Dates as day numbers, so that days can be counted and stepped through: day 0 is 1970-01-01,
// in the proleptic Gregorian calendar.

#include <string>

namespace molven::view {

/// The number of the date `year`-`month`-`day` (month 1 to 12, day a real day of that month).
long dayNumber(int year, int month, int day);

/// The days in `month` (1 to 12) of `year`.
int daysInMonth(int year, int month);

/// The date of day number `day` as YYYY-MM-DD.
std::string dateText(long day);

}  // namespace molven::view
