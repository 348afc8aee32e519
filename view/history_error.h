#pragma once
// What is wrong with a door history file: the line it is on and why, for a report such as
// "history.csv:7: a record has 5 fields, not 6".

#include <stdexcept>
#include <string>

namespace molven::view {

/// A door history that cannot be read as one: a malformed line, or a block torn short that is
/// not the file's last.
class HistoryError : public std::runtime_error {
 public:
  /// The fault `why` on line `line` (1 for the first) of the file.
  HistoryError(long line, const std::string& why) : std::runtime_error(why), line_(line) {}

  /// The line the fault is on, 1 for the first.
  long line() const { return line_; }

 private:
  long line_;  ///< the line the fault is on
};

}  // namespace molven::view
