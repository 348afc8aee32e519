#pragma once
// The self-contained build's user database: the passwd and group files read by molven itself.

#include <sys/types.h>

#include <string>

#include "host/posix/user_database.h"

namespace molven::host {

/// Looks user `uid` up as `lookUpUser` does, in `passwd` and `group`, files laid out as
/// /etc/passwd and /etc/group are: its name and primary group from its first line of `passwd`,
/// and every group of `group` whose comma-separated member list names it exactly. False when
/// `passwd` has no entry for it, its primary group is no number, or a file cannot be read.
bool lookUpUserIn(const std::string& passwd, const std::string& group, uid_t uid, UserEntry& user);

}  // namespace molven::host
