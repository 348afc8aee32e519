#pragma once
// molven.cfg read again as lines, by looking alone, so --check can say what a failed reading
// made of it: the byte-order mark an editor put first, lines without their CR, the door count
// against the doors listed, a board name with a bare comma.

#include <string>
#include <vector>

#include "host/host.h"

namespace molven {

/// The lines of molven.cfg as an editor shows them.
struct ConfigurationLines {
  bool read = false;           ///< the file could be opened and read
  bool byteOrderMark = false;  ///< it starts with the UTF-8 byte-order mark EF BB BF
  /// Each line without its line end (LF, or CR LF) and without the byte-order mark; line n of
  /// the file is lines[n - 1].
  std::vector<std::string> lines;
  int linesWithoutCr = 0;      ///< lines ended by an LF with no CR before it
  int firstWithoutCr = 0;      ///< the number of the first of them, 0 when none
  bool lastLineEnded = false;  ///< the file ends with a line end

  /// The door lines: the lines after the first four that hold more than spaces and tabs.
  int doorLines() const;
  /// Line `number` (from 1), or an empty text past the end.
  std::string line(int number) const;
};

/// Reads the configuration file `path` (canonical) through `host`, up to its first MiB.
ConfigurationLines readConfigurationLines(host::Host& host, const std::string& path);

/// Whether `line` holds only spaces and tabs.
bool isBlankLine(const std::string& line);

}  // namespace molven
