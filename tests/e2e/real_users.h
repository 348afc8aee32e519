#pragma once
// Real local users for tests of refused access: a board's owner, two door users who share the
// doors' group, and an outsider in no board group. CI runs as root, which no permission stops, so
// an attack is made by one of these users for real (RunOptions::user), never faked.
//
// The users are made once per machine with groupadd and useradd (no home directory, no login
// shell) and kept: tests of several processes may make them at the same time, and an existing
// user or group is taken as it is.

#include <sys/types.h>

#include <string>
#include <vector>

namespace molven::e2e {

/// One real user: its name, its ids and its supplementary groups as the user database gives them.
struct RealUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

/// The users of a hostile board.
struct BoardUsers {
  RealUser owner;        ///< "molven-bbs": owns the board; in no other group
  RealUser door1;        ///< "molven-door1": a door user, in group "molven-doors"
  RealUser door2;        ///< "molven-door2": another door user, in group "molven-doors"
  RealUser outsider;     ///< "molven-outsider": a local user in no board group
  gid_t doorsGroup = 0;  ///< the group "molven-doors"
};

/// Two users whose names begin alike, for the reading of group member lists.
struct NearNamedUsers {
  RealUser bob;           ///< "molven-bob": in no group but its own
  RealUser bobby;         ///< "molven-bobby": in group "molven-bobbys" too
  gid_t bobbysGroup = 0;  ///< the group "molven-bobbys", whose one member is molven-bobby
};

/// Makes the two near-named users and their group when missing and returns them, as
/// `boardUsers` does.
const NearNamedUsers& nearNamedUsers();

/// Makes the board's users and group when missing and returns them. Throws, saying which
/// command failed, when they cannot be made; a test that is not root cannot make them and
/// should `GTEST_SKIP()` first (see `canMakeUsers`).
const BoardUsers& boardUsers();

/// Whether this process may make users and run as them: it is root.
bool canMakeUsers();

/// `name` as the user database has it now. Throws when there is no such user.
RealUser realUser(const std::string& name);

/// A user id that no entry of the user database has now: the first from 61000 on.
uid_t unknownUid();

}  // namespace molven::e2e
