#pragma once
// The local clock of the POSIX host, and the one way a test fixes it.

#include "host/host.h"

namespace molven::host {

/// The environment variable that fixes the moment `localTimeNow` gives: whole seconds since
/// 1970-01-01T00:00:00Z, in decimal digits. It moves nothing but the time a history record is
/// stamped with (the bulletins keep the date of the system's clock), grants no access, and is not
/// read by a program started with more privileges than its caller (set-user-ID): only whoever
/// starts molven, who may write the history file anyway, can set it.
inline constexpr const char* kRunTimeVariable = "MOLVEN_RUN_TIME";

/// Now (or the moment kRunTimeVariable names, when it holds only digits) in the local time zone
/// (TZ) with its offset from UTC.
LocalTime localTimeNow();

}  // namespace molven::host
