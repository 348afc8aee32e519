#include "host/board_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix_detail.h"
#include "host/safe_path.h"

namespace molven::host {
namespace {

/// The configuration file and the directory holding it, each reached safely.
struct Examined {
  struct stat directory {};
  bool exists = false;
  struct stat file {};
};

Refusal examine(const std::string& path, Examined& examined) {
  const std::string parent = path.substr(0, path.find_last_of('/'));
  RealTarget directory;
  if (const Refusal refusal = resolveRealTarget(parent.empty() ? "/" : parent, directory);
      refusal != Refusal::None) {
    return refusal;
  }
  if (!directory.exists || !S_ISDIR(directory.status.st_mode)) return Refusal::PathNotFound;
  examined.directory = directory.status;
  RealTarget file;
  if (const Refusal refusal = resolveRealTarget(path, file); refusal != Refusal::None) {
    return refusal;
  }
  examined.exists = file.exists;
  examined.file = file.status;
  return Refusal::None;
}

/// The most supplementary groups a user is given.
constexpr int kMostGroups = 256;

/// Takes the identity of user `uid` for good; `group` is its group when the user has no entry
/// in the user database.
Refusal becomeUser(uid_t uid, gid_t group) {
  passwd entry{};
  passwd* found = nullptr;
  char names[4096];
  gid_t groups[kMostGroups];
  int count = 0;
  if (::getpwuid_r(uid, &entry, names, sizeof names, &found) == 0 && found) {
    group = entry.pw_gid;
    count = kMostGroups;
    if (::getgrouplist(entry.pw_name, group, groups, &count) < 0) return Refusal::Other;
  }
  if (::setgroups(static_cast<std::size_t>(count), groups) != 0 || ::setgid(group) != 0 ||
      ::setuid(uid) != 0) {
    return posix::refusalOf(errno);
  }
  // For good: a process that could take root back has not let it go.
  if (::setuid(0) == 0) return Refusal::AccessDenied;
  return Refusal::None;
}

bool writableByOthers(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
         !(S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0);
}

}  // namespace

Refusal takeOwnersIdentity(const std::string& path) {
  if (::geteuid() != 0) return Refusal::None;
  Examined examined;
  if (const Refusal refusal = examine(path, examined); refusal != Refusal::None) return refusal;
  const struct stat& owner =
      examined.directory.st_uid != 0 || !examined.exists ? examined.directory : examined.file;
  if (owner.st_uid == 0) return Refusal::None;
  return becomeUser(owner.st_uid, owner.st_gid);
}

Refusal checkOwnerAlone(const std::string& path) {
  Examined examined;
  if (const Refusal refusal = examine(path, examined); refusal != Refusal::None) return refusal;
  if (writableByOthers(examined.directory)) return Refusal::Unsafe;
  if (examined.exists && writableByOthers(examined.file)) return Refusal::Unsafe;
  return Refusal::None;
}

}  // namespace molven::host
