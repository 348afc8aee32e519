#pragma once
// The text of the door history: a CSV file of CR LF-ended lines, a header line, then one block
// per run that ended normally, one record per door handled, in door order:
//
//   run,doors,door,name,counter_file,count
//   2026-12-25T03:00:00+01:00,2,1,Door One,C1.CNT,1234
//   2026-12-25T03:00:00+01:00,2,2,"Say ""hi"", then go",DOORS\C2.CNT,1.5
//
// Names and counter-file names are the bytes molven.cfg gives. Pure.

#include <string_view>

#include "board/door_table.h"
#include "core/values.h"
#include "host/host.h"

namespace molven {

/// The first line of every history file.
inline constexpr std::string_view kHistoryHeader = "run,doors,door,name,counter_file,count\r\n";

/// `time` as ISO 8601 with its numeric offset, to the second: "2026-12-25T03:00:00+01:00"
/// ("+00:00" in UTC, never "Z").
Text timestampText(const host::LocalTime& time);

/// `text` as one CSV field: in double quotes, each inner one doubled, when it holds a comma, a
/// double quote, a CR or an LF; as it is otherwise.
Text csvField(const Text& text);

/// The shortest decimal text that reads back as exactly `count` when read as a double and then
/// rounded to single: "1234", "1.5", "-2", "16777216", "1e+20".
Text countText(Count count);

/// The block of one run at `time`: a record for each door the run handled, stamped with `time`
/// and the number of records; empty when it handled none.
Text historyBlock(const host::LocalTime& time, const Configuration& configuration,
                  const DoorTable& doors);

}  // namespace molven
