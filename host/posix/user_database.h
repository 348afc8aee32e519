#pragma once
// The user database as the identity switch needs it: a user's name, primary group and every
// group it is a member of. Two implementations, one per build: user_database_nss.cpp asks the C
// library, which consults every source /etc/nsswitch.conf names (LDAP, systemd); the
// self-contained build links user_database_files.cpp, which reads /etc/passwd and /etc/group
// itself, since a statically linked C library cannot safely load another source's module.

#include <sys/types.h>

#include <string>
#include <vector>

namespace molven::host {

/// A user as the user database has it: the name and primary group of its entry, and every group
/// it is a member of, its primary group among them.
struct UserEntry {
  std::string name;
  gid_t group = 0;
  std::vector<gid_t> groups;
};

/// Looks user `uid` up; false when the user database has no entry for it (or cannot be read).
bool lookUpUser(uid_t uid, UserEntry& user);

}  // namespace molven::host
