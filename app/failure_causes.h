#pragma once
// Why a run fails, and how to mend it: one table of every failure a run can end with, each with
// what it means on a board and the causes --check can find by looking at the board (the rule,
// the line of molven.cfg or the part of a path, the owner and mode where rights are the cause,
// and the command that mends the usual case). A row without a failure is a warning: something a
// run does without failing that a sysop should know. A new refusal is one more row here.
//
// --check shows the first cause of its failure that the board shows, or the failure's meaning
// when none does, then every warning that holds; --explain N shows failure N's meaning and the
// usual causes of every row. Looking never opens a file for writing, locks or tries anything.

#include <optional>
#include <span>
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

/// One row of the table.
struct CauseRow {
  /// The failure it explains; none for a warning.
  std::optional<Failure> failure;
  /// For --explain: the cause and its fix in general words. For the first row of a failure
  /// (whose `find` is null) what the failure means on a board, shown when no cause is found.
  std::string_view usual;
  /// The sentences naming what the board shows, or nothing when this cause is not the one.
  std::optional<std::string> (*find)(const Inspection&) = nullptr;
};

/// Every row, by failure number; each failure's meaning first.
std::span<const CauseRow> causeTable();

/// What --check adds after its table: "Why: " and the cause (or the meaning) of the failure a run
/// would end with, then "Note: " and each warning that holds; LF-ended lines.
std::string checkExplanation(const CheckResult& result, host::Host& host);

/// What --explain prints for failure `number`: its text, meaning, and the usual causes and their
/// fixes, LF-ended lines; nothing when molven has no failure of that number.
std::string failureExplanation(int number);

}  // namespace molven
