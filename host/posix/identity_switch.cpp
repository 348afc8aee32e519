#include "host/posix/identity_switch.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/refusal_of.h"
#include "host/posix/safe_path.h"
#include "host/posix/user_database.h"

namespace molven::host {

IdentitySwitch becomeUser(uid_t uid, Refusal& refusal, WalkedDirectories& walked) {
  refusal = Refusal::None;
  UserEntry user;
  if (!lookUpUser(uid, user)) return IdentitySwitch::UnknownUser;
  // What root walked to, this user walks to anew: a directory it may not pass is not passed.
  walked.forget();
  // The groups first, while root may still set them: none of root's own is kept.
  if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.group) != 0 ||
      ::setuid(uid) != 0) {
    refusal = posix::refusalOf(errno);
    return IdentitySwitch::Refused;
  }
  // For good: a process that could take root back has not let it go.
  if (::setuid(0) == 0) return IdentitySwitch::RootKept;
  return IdentitySwitch::Done;
}

}  // namespace molven::host
