#pragma once
// Why a run fails, and how to mend it: one table of every failure a run can end with, each with
// what it means on a board and the causes --check can find by looking at the board (the rule,
// the line of molven.cfg or the part of a path, the owner and mode where rights are the cause,
// and the command that mends the usual case). A row without a failure is a warning: something a
// run does without failing that a sysop should know. The rows live in app/causes/, each beside
// the code that finds its cause, by area: molven.cfg's text, the counter files, the files a run
// writes, the run lock and trust, the host's refusals; each failure's meaning in
// failure_meanings.h. The index in failure_causes.cpp joins them in the table's order. A new
// cause is one more row in its area and its place in that index.
//
// --check shows the first cause of its failure that the board shows, or the failure's meaning
// when none does, then every warning that holds; --explain N shows failure N's meaning and the
// usual causes of every row. Looking never opens a file for writing, locks or tries anything.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/causes/cause_row.h"
#include "app/check.h"
#include "host/host.h"

namespace molven {

/// Every row, by failure number; each failure's meaning first.
std::span<const CauseRow> causeTable();

/// What --check adds after its table: "Why: " and the cause (or the meaning) of the failure a run
/// would end with, then "Note: " and each warning that holds; LF-ended lines.
std::string checkExplanation(const CheckResult& result, host::Host& host);

/// What --explain prints for failure `number`: its text, meaning, and the usual causes and their
/// fixes, LF-ended lines; nothing when molven has no failure of that number.
std::string failureExplanation(int number);

}  // namespace molven
