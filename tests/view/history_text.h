#pragma once
// Door history files for the viewer's tests and its bench, written as molven writes them: the
// header, then a block of records for each run, fields quoted where they must be, CR LF ends.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "view/calendar.h"

namespace molven::view::testing {

/// The header line of a door history.
inline constexpr std::string_view kHistoryHeader = "run,doors,door,name,counter_file,count\r\n";

/// One door's record in a test run.
struct DoorRecord {
  long door = 0;
  std::string name;
  std::string counterFile;
  std::string count;  ///< as written
};

/// `field` as a CSV field: quoted, quotes doubled, when it holds a comma, a quote, a CR or an LF.
inline std::string csvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(field);
  }
  std::string quoted = "\"";
  for (const char character : field) {
    quoted += character;
    if (character == '"') {
      quoted += '"';
    }
  }
  return quoted + '"';
}

/// The run of 03:00 (UTC+1) on `date` (YYYY-MM-DD).
inline std::string nightOf(std::string_view date) { return std::string(date) + "T03:00:00+01:00"; }

/// The block of the run `run` with `records`.
inline std::string block(const std::string& run, const std::vector<DoorRecord>& records) {
  std::string text;
  for (const DoorRecord& record : records) {
    text += run + ',' + std::to_string(records.size()) + ',' + std::to_string(record.door) + ',' +
            csvField(record.name) + ',' + csvField(record.counterFile) + ',' + record.count +
            "\r\n";
  }
  return text;
}

/// Writes to `path` the history of `nights` nightly runs of a board of `doors` doors, from
/// 2017-01-01 on, door i used i times a night; the file's size in bytes.
inline std::uintmax_t writeNightlyHistory(const std::filesystem::path& path, int nights,
                                          int doors) {
  std::ofstream out(path, std::ios::binary);
  out << kHistoryHeader;
  std::string line;
  for (int night = 0; night < nights; ++night) {
    const long day = 17167 + night;  // 2017-01-01
    const std::string run = nightOf(dateText(day)) + ',' + std::to_string(doors) + ',';
    for (int door = 1; door <= doors; ++door) {
      line = run;
      line += std::to_string(door) + ",Door number " + std::to_string(door) + ",DOORS\\C" +
              std::to_string(door) + ".CNT," + std::to_string(static_cast<long>(night) * door) +
              "\r\n";
      out << line;
    }
  }
  out.close();
  return std::filesystem::file_size(path);
}

}  // namespace molven::view::testing
