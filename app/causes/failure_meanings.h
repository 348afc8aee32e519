#pragma once
// What each failure means on a board: the first row of each failure in the table of causes, shown
// when --check finds none of its causes, and the meaning of the start-up failure.

#include <array>
#include <string_view>

#include "app/causes/cause_row.h"

namespace molven {

/// The failures molven has, each once.
inline constexpr std::size_t kFailureKinds = 26;

/// What each failure means on a board, by failure number: rows without a `find`.
extern const std::array<CauseRow, kFailureKinds> kFailureMeanings;

/// What the start-up failure, which is no failure of a run, means.
inline constexpr std::string_view kStartupFailureMeaning =
    "molven found no memory outside a run: before the run could start, or for what --check shows "
    "once its run has ended. It writes CR LF, \"Out of memory\" and CR LF, with no module or "
    "address, and exits with status 1. Free memory, or raise the service's memory limit "
    "(MemoryMax=).";

}  // namespace molven
