#pragma once
// molven --check: the board's run made on a host that changes nothing (host::DryRunHost), so the
// check reads every file a run would read, opens every file a run would open, by the same code
// and under the same rules, and tells what that run would do or where it would stop.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/door_table.h"
#include "core/failure.h"
#include "history/history_file.h"
#include "host/dry_run_host.h"
#include "host/host.h"
#include "run/distrust.h"

namespace molven {

/// What a check found: the data the run read and summed, and the failure it would end with.
struct CheckResult {
  std::string directory;  ///< the board's directory
  Configuration configuration;
  DoorTable doors;
  std::optional<RunFailure> failure;
  /// Why the run would not trust molven.cfg or take its owner's identity, when that stops it.
  Distrust distrust;
  /// What lies at the names of the counter files' journals and is no journal of molven's: no run
  /// applies it or removes it.
  std::vector<std::string> journalsSetAside;
  /// The history the run is asked to keep, and what it holds.
  HistoryUse history;
  /// The first and the last bytes the run read of each counter file it held, by its name.
  std::map<std::string, host::DryRunHost::EndsRead> countersRead;
};

/// Makes the board's run in the current directory of `host` on a DryRunHost over it, keeping the
/// history `history` names, if any.
CheckResult checkBoard(host::Host& host, const std::optional<std::string>& history = {});

/// The check's table for a sysop, LF-ended lines: each door with its name, its counter path and
/// the count a run would write now; both bulletins; then that a run would succeed, or the failure
/// number and text it would end with and a sentence naming the door and the file where it stops.
/// Each file at a journal's name that no run would trust is named before that end.
/// The board's texts show as code page 437 glyphs, the board's directory as printable text.
std::string checkTable(const CheckResult& result);

/// Whether door `door`'s counter was summed: the run passed it, or reached the bulletins.
bool summed(const CheckResult& result, int door);

/// The exit status of a check: 0 when a run would succeed, else the failure's number.
int checkStatus(const CheckResult& result);

/// The absolute name of the board's path `path` (a counter file's, a bulletin's), or nothing
/// where it is no name a run takes (the run stops at it, and the check says why).
std::optional<std::string> boardFileName(const CheckResult& result, const Text& path);

}  // namespace molven
