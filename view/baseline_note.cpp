/*
 * Puts a day, as `dateText` writes it, before a fixed baseline sentence.
 */
#include "view/baseline_note.h"

#include "view/calendar.h"

namespace molven::view {

std::string baselineNote(long day) {
  return dateText(day) + " is the baseline: the history's first run records counts, not uses";
}

}  // namespace molven::view
