#pragma once
// One record of a door history: what one run wrote of one door.

#include <string>

namespace molven::view {

/// A door's record in a run's block.
struct HistoryRecord {
  std::string run;          ///< the run's date and time, as written (YYYY-MM-DDThh:mm:ss+hh:mm)
  long day = 0;             ///< the run's date as a day number (days since 1970-01-01)
  long door = 0;            ///< the door's number, 1 for the first
  std::string name;         ///< the door's name, code page 437 bytes
  std::string counterFile;  ///< the counter file's name as the configuration gives it
  double count = 0;         ///< the count written to the counter file
};

}  // namespace molven::view
