#pragma once
// Adding up number fields of every form straight from an input channel's buffer, private to the
// buffered counter sum (counter_sum.h). A number field's Count depends on its text alone: the
// bytes after the blanks before it up to the first blank, comma, CR or LF (its run). The
// delimiters between two runs only end fields, and the fields among them that hold no run (',,'
// or an empty line) are 0, which changes no sum. So a stretch of fields adds up to its runs'
// Counts in file order, each the one the general rules give its text; the last of them, or 0
// where an empty field follows it, is the last field read.

#include <cstddef>
#include <cstdint>

#include "counters/sum/counter_sum.h"
#include "counters/sum/field_texts.h"
#include "counters/sum/running_sum.h"

namespace molven {

/// Where `addFieldRuns` stopped.
struct RunsTaken {
  const std::uint8_t* next;  ///< the start of the first field it left, or where it began
  /// It read every field up to the last comma or LF before the end: the bytes from `next` on hold
  /// none, and are best read after a refill that keeps them.
  bool atEnd = false;
};

/// Adds the number fields from `at` (the start of a field) on, up to the last comma or LF before
/// `end` (after which the next field may go on past `end`), to the first that it leaves to the
/// general rules: one of 64 bytes or more, one with a 0x00 or a 0x1A, and one whose Count the
/// general rules fail on or that is 2^103 or more in size. The Counts of texts read before are
/// taken from `texts` (up to eight bytes) and `longTexts`, and new ones kept there. The
/// kScanMargin bytes after `end` must be readable, and eight before `at`.
RunsTaken addFieldRuns(const std::uint8_t* at, const std::uint8_t* end, FieldTexts& texts,
                       LongFieldTexts& longTexts, RunningSum& state, SumWay way);

}  // namespace molven
