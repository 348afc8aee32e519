#include "view/history_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "view/calendar.h"
#include "view/history_error.h"

namespace molven::view {

namespace {

/// The header's fields, in their order; a record has as many.
constexpr std::array<std::string_view, 6> kHeader = {"run",  "doors",        "door",
                                                     "name", "counter_file", "count"};
/// Where each field stands in a record.
enum Field : std::size_t { kRun, kDoors, kDoor, kName, kCounterFile, kCount };

/// The most digits a doors or door number has.
constexpr long kMostDigits = 9;

/// The whole number `text` of `width` digits at `at`; -1 when a byte there is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t width) {
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return -1;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

/// Whether `text` has the separators of `pattern` where it has them (d is a digit, s a sign).
bool separatorsMatch(std::string_view text, std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != 'd' && pattern[i] != 's' && text[i] != pattern[i]) {
      return false;
    }
  }
  return true;
}

/// The day number of the run `text`, YYYY-MM-DDThh:mm:ss+hh:mm with a real date and time; -1
/// when it is not one.
long runDay(std::string_view text) {
  constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:ddsdd:dd";
  if (text.size() != kPattern.size() || !separatorsMatch(text, kPattern) ||
      (text[19] != '+' && text[19] != '-')) {
    return -1;
  }
  const int year = digitsAt(text, 0, 4);
  const int month = digitsAt(text, 5, 2);
  const int day = digitsAt(text, 8, 2);
  const int hour = digitsAt(text, 11, 2);
  const int minute = digitsAt(text, 14, 2);
  const int second = digitsAt(text, 17, 2);
  const int offsetHours = digitsAt(text, 20, 2);
  const int offsetMinutes = digitsAt(text, 23, 2);
  const bool inRange = year >= 0 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                       minute <= 59 && second >= 0 && second <= 60 && offsetHours >= 0 &&
                       offsetHours <= 23 && offsetMinutes >= 0 && offsetMinutes <= 59;
  return inRange ? dayNumber(year, month, day) : -1;
}

/// The whole number `text`, 1 or more in decimal digits; 0 when it is not one.
long positiveNumber(std::string_view text) {
  if (text.empty() || text.size() > kMostDigits) {
    return 0;
  }
  return std::max(digitsAt(text, 0, text.size()), 0);
}

/// Whether `text` is a decimal number: an optional '-', digits with an optional point, an
/// optional exponent, and a finite value.
bool decimalNumber(const std::string& text, double& value) {
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) {
    return false;
  }
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value) && text[0] != '+';
}

/// `field` between single quotes for a message, each byte below 0x20 and from 0x7F up shown as
/// \xNN, so no byte of the file can steer the terminal the message reaches.
std::string quoted(std::string_view field) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string shown = "'";
  for (const char character : field) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte >= 0x7F) {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    } else {
      shown += character;
    }
  }
  return shown + "'";
}

}  // namespace

HistoryReader::HistoryReader(HistoryBlockSink& sink) : sink_(sink), csv_(*this) {}

void HistoryReader::feed(std::string_view bytes) { csv_.feed(bytes); }

void HistoryReader::record(std::span<const std::string> fields, long line) {
  if (headerSeen_) {
    addRecord(fields, line);
    return;
  }
  if (!std::equal(fields.begin(), fields.end(), kHeader.begin(), kHeader.end())) {
    throw HistoryError(line,
                       "not the header of a door history (run,doors,door,name,"
                       "counter_file,count)");
  }
  headerSeen_ = true;
}

void HistoryReader::addRecord(std::span<const std::string> fields, long line) {
  if (fields.size() != kHeader.size()) {
    throw HistoryError(line, "a record has " + std::to_string(fields.size()) +
                                 (fields.size() == 1 ? " field" : " fields") + ", not 6");
  }
  if (used_ == records_.size()) {
    records_.emplace_back();
  }
  HistoryRecord& record = records_[used_];
  record.day = runDay(fields[kRun]);
  if (record.day < 0) {
    throw HistoryError(line, "the run " + quoted(fields[kRun]) +
                                 " is not a date and time YYYY-MM-DDThh:mm:ss+hh:mm");
  }
  const long doors = positiveNumber(fields[kDoors]);
  record.door = positiveNumber(fields[kDoor]);
  if (doors == 0 || record.door == 0) {
    throw HistoryError(line, "doors and door must be whole numbers from 1");
  }
  if (!decimalNumber(fields[kCount], record.count)) {
    throw HistoryError(line, "the count " + quoted(fields[kCount]) + " is not a decimal number");
  }
  if (used_ > 0 && (fields[kRun] != records_[0].run || doors != doors_)) {
    throw HistoryError(blockLine_, "the run's block ends after " + std::to_string(used_) +
                                       " of its " + std::to_string(doors_) +
                                       " records, and it is not the last");
  }
  if (used_ == 0) {
    doors_ = doors;
    blockLine_ = line;
  }
  record.run = fields[kRun];
  record.name = fields[kName];
  record.counterFile = fields[kCounterFile];
  if (static_cast<long>(++used_) == doors_) {
    sink_.block(std::span<const HistoryRecord>(records_.data(), used_));
    used_ = 0;
  }
}

}  // namespace molven::view
