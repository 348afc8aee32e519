#pragma once
// A row of the table of failure causes, and what its cause looks at: the check's result, the
// board's host (looking only), molven.cfg read as lines, and the user the run runs as. Each area
// of cause keeps its rows beside the code that finds them; app/failure_causes.h joins them.

#include <optional>
#include <string>
#include <string_view>

#include "app/check.h"
#include "board/configuration_lines.h"
#include "host/host.h"

namespace molven {

/// What the causes look at: the check's result, the board's host (looking only), molven.cfg read
/// as lines, and the user the run runs as.
struct Inspection {
  const CheckResult& result;
  host::Host& host;
  ConfigurationLines lines;
  std::string user;
};

/// What a cause finds on the board: its sentences, or nothing when it is not the cause.
using Found = std::optional<std::string>;

/// One row of the table.
struct CauseRow {
  /// The failure it explains; none for a warning.
  std::optional<Failure> failure;
  /// For --explain: the cause and its fix in general words. For the first row of a failure
  /// (whose `find` is null) what the failure means on a board, shown when no cause is found.
  std::string_view usual;
  /// The sentences naming what the board shows, or nothing when this cause is not the one.
  Found (*find)(const Inspection&) = nullptr;
};

}  // namespace molven
