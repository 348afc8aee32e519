#include "view/calendar.h"

#include <cstdio>

namespace molven::view {

namespace {

/// Days in 400 years of the Gregorian calendar.
constexpr long kDaysPerEra = 146097;
/// Day number of 0000-03-01, from which eras are counted.
constexpr long kEraStart = 719468;

}  // namespace

// Years are counted from March, so the leap day ends a year; an era is 400 years.
long dayNumber(int year, int month, int day) {
  const long y = month <= 2 ? year - 1 : year;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  const long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPerEra + dayOfEra - kEraStart;
}

int daysInMonth(int year, int month) {
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

std::string dateText(long day) {
  const long z = day + kEraStart;
  const long era = (z >= 0 ? z : z - kDaysPerEra + 1) / kDaysPerEra;
  const long dayOfEra = z - era * kDaysPerEra;
  const long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (kDaysPerEra - 1)) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long shiftedMonth = (5 * dayOfYear + 2) / 153;
  const long monthDay = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const long month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, monthDay);
  return text;
}

}  // namespace molven::view
