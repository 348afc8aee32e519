/*
 * Asks the C library for the user's entry and then for its groups, enlarging a buffer and
 * repeating the call whenever the answer does not fit.
 */
#include <grp.h>
#include <pwd.h>

#include <cerrno>

#include "host/posix/user_database.h"

namespace molven::host {

bool lookUpUser(uid_t uid, UserEntry& user) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> strings(4096);
  int error = 0;
  while ((error = ::getpwuid_r(uid, &entry, strings.data(), strings.size(), &found)) == ERANGE) {
    strings.resize(strings.size() * 2);
  }
  // An unknown uid is no error: the call gives 0 and leaves found null.
  if (error != 0 || !found) return false;
  user.name = entry.pw_name;
  user.group = entry.pw_gid;
  int count = 64;
  for (;;) {
    user.groups.resize(static_cast<std::size_t>(count));
    const int wanted = count;
    if (::getgrouplist(user.name.c_str(), user.group, user.groups.data(), &count) >= 0) break;
    // A list that is too short raises count to the size needed, say 64 to 70, so a count that did
    // not grow means another failure.
    if (count <= wanted) return false;  // the database could not be read
  }
  user.groups.resize(static_cast<std::size_t>(count));
  return true;
}

}  // namespace molven::host
