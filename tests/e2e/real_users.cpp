/*
 * Creates missing local accounts by running groupadd and useradd through the shell, then reads
 * their ids and groups back from the user database. Creation tolerates other processes doing the
 * same work, since an account that already exists counts as success. Each set of users is built on
 * first request and kept for the life of the process.
 */
#include "e2e/real_users.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace molven::e2e {
namespace {

/// Runs `command` through the shell; its exit status.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // A shell that was ended by a signal or could not be started gives -1, so it never passes for
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Runs `command` until it succeeds or `exists` holds: useradd and groupadd refuse while another
/// process holds the user database's lock, and another test may be making the same user.
template <typename Exists>
void makeUnlessPresent(const std::string& command, Exists exists) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (exists()) return;
    if (shell(command + " >/dev/null 2>&1") == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Another process may have made the entry during the last 100 ms sleep, so look once more before
  // giving up.
  if (!exists()) throw std::runtime_error("could not make a test user: " + command);
}

void makeGroup(const std::string& name) {
  makeUnlessPresent("groupadd " + name, [&] { return ::getgrnam(name.c_str()) != nullptr; });
}

void makeUser(const std::string& name, const std::string& extraGroups) {
  std::string command = "useradd --no-create-home --shell /usr/sbin/nologin --user-group";
  if (!extraGroups.empty()) command += " --groups " + extraGroups;
  makeUnlessPresent(command + " " + name, [&] { return ::getpwnam(name.c_str()) != nullptr; });
}

BoardUsers makeBoardUsers() {
  // The group comes first because useradd refuses a name in --groups that does not exist.
  makeGroup("molven-doors");
  makeUser("molven-bbs", "");
  makeUser("molven-door1", "molven-doors");
  makeUser("molven-door2", "molven-doors");
  makeUser("molven-outsider", "");
  BoardUsers users{realUser("molven-bbs"), realUser("molven-door1"), realUser("molven-door2"),
                   realUser("molven-outsider"), ::getgrnam("molven-doors")->gr_gid};
  return users;
}

NearNamedUsers makeNearNamedUsers() {
  makeGroup("molven-bobbys");
  makeUser("molven-bob", "");
  makeUser("molven-bobby", "molven-bobbys");
  return {realUser("molven-bob"), realUser("molven-bobby"), ::getgrnam("molven-bobbys")->gr_gid};
}

}  // namespace

bool canMakeUsers() { return ::geteuid() == 0; }

const NearNamedUsers& nearNamedUsers() {
  static const NearNamedUsers users = makeNearNamedUsers();
  return users;
}

const BoardUsers& boardUsers() {
  // If making the users throws, the static stays uninitialized and the next call tries again.
  static const BoardUsers users = makeBoardUsers();
  return users;
}

RealUser realUser(const std::string& name) {
  const passwd* entry = ::getpwnam(name.c_str());
  if (!entry) throw std::runtime_error("no user " + name);
  RealUser user{name, entry->pw_uid, entry->pw_gid, {}};
  int count = 32;
  user.groups.resize(static_cast<std::size_t>(count));
  // When the buffer is too small, getgrouplist returns -1 and sets count to the size needed: with
  // 40 groups, the first pass resizes from 32 to 40 and the second succeeds.
  while (::getgrouplist(name.c_str(), user.gid, user.groups.data(), &count) < 0) {
    user.groups.resize(static_cast<std::size_t>(count));
  }
  // On success count is the number of groups found, user.gid among them, so this drops the unused
  // tail.
  user.groups.resize(static_cast<std::size_t>(count));
  return user;
}

uid_t unknownUid() {
  uid_t uid = 61000;
  while (::getpwuid(uid)) ++uid;
  return uid;
}

}  // namespace molven::e2e
