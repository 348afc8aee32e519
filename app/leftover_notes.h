#pragma once
// What --check tells of the replacement files that earlier runs left beside the bulletins.

#include <string>

#include "app/check.h"
#include "host/host.h"

namespace molven {

/// One `Note:` line (LF-ended) for each bulletin of the checked board beside which replacement
/// files of molven's lie that a run would remove before it writes the bulletin, naming them and
/// what a run does where the file system refuses their removal again; empty where there are none.
/// A look alone: nothing is removed.
std::string leftoverReplacementNotes(host::Host& host, const CheckResult& result);

}  // namespace molven
