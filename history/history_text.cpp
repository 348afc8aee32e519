#include "history/history_text.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace molven {
namespace {

// Whether `text` reads back as `count` the way a reader of the history reads it.
bool readsBackAs(const std::string& text, Count count) {
  return static_cast<Count>(std::strtod(text.c_str(), nullptr)) == count;
}

// `count` in the general form (as "%g") with `digits` significant digits.
std::string generalText(Count count, int digits) {
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, count, std::chars_format::general, digits);
  return std::string(text, result.ptr);
}

// A number as two digits.
std::string twoDigits(int number) {
  return {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}

}  // namespace

Text timestampText(const host::LocalTime& time) {
  const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
  std::string year = std::to_string(time.date.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return year + "-" + twoDigits(time.date.month) + "-" + twoDigits(time.date.day) + "T" +
         twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" + twoDigits(time.second) +
         (time.offsetMinutes < 0 ? "-" : "+") + twoDigits(offset / 60) + ":" +
         twoDigits(offset % 60);
}

Text csvField(const Text& text) {
  if (text.find_first_of(",\"\r\n") == Text::npos) return text;
  Text quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

Text countText(Count count) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, count);
  std::string shortest(text, result.ptr);
  if (readsBackAs(shortest, count)) return shortest;
  // The shortest text for a single read as single can lie so near a halfway point between two
  // singles that, read as a double first, it rounds the other way: a digit more settles it, and
  // nine always do.
  for (int digits = 1; digits < 9; ++digits) {
    if (std::string longer = generalText(count, digits); readsBackAs(longer, count)) return longer;
  }
  return generalText(count, 9);
}

Text historyBlock(const host::LocalTime& time, const Configuration& configuration,
                  const DoorTable& doors) {
  const int handled = doorsToHandle(configuration);
  const Text prefix = timestampText(time) + "," + std::to_string(handled) + ",";
  Text block;
  for (int door = 1; door <= handled; ++door) {
    const DoorEntry& entry = doors.entry(door);
    block += prefix + std::to_string(door) + "," + csvField(entry.name) + "," +
             csvField(entry.path) + "," + countText(entry.count) + "\r\n";
  }
  return block;
}

}  // namespace molven
