#include "host/posix/board_owner.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/path_components.h"
#include "host/posix/posix_detail.h"
#include "host/posix/safe_path.h"
#include "host/posix/user_database.h"

namespace molven::host {
namespace {

/// The configuration file and the directory holding it, each reached safely.
struct Examined {
  struct stat directory {};
  bool exists = false;
  struct stat file {};
};

/// Resolves `path` as resolveRealTarget does, noting the directories and links it passes in
/// `passed`; an unsafe step is told in `distrust`, from the last of them.
Refusal resolveNoting(const std::string& path, RealTarget& target, std::vector<PassedStep>& passed,
                      Distrust& distrust) {
  const Refusal refusal = resolveRealTarget(path, target, &passed);
  if (refusal == Refusal::Unsafe) {
    distrust = {Distrust::Reason::UnsafeStep, passed.back().path, passed.back().status.st_uid,
                ::geteuid()};
  }
  return refusal;
}

Refusal examine(const std::string& path, Examined& examined, Distrust& distrust) {
  RealTarget directory;
  std::vector<PassedStep> passed;
  if (const Refusal refusal = resolveNoting(directoryOf(path), directory, passed, distrust);
      refusal != Refusal::None) {
    return refusal;
  }
  if (!directory.exists || !S_ISDIR(directory.status.st_mode)) return Refusal::PathNotFound;
  examined.directory = directory.status;
  RealTarget file;
  if (const Refusal refusal = resolveNoting(path, file, passed, distrust);
      refusal != Refusal::None) {
    return refusal;
  }
  examined.exists = file.exists;
  examined.file = file.status;
  return Refusal::None;
}

/// Takes the identity of user `uid`, the owner of the board at `path`, for good.
Refusal becomeUser(uid_t uid, const std::string& path, Distrust& distrust) {
  distrust = {Distrust::Reason::OwnerUnknown, path, uid, uid};
  UserEntry user;
  if (!lookUpUser(uid, user)) return Refusal::AccessDenied;
  distrust.reason = Distrust::Reason::IdentityRefused;
  // The groups first, while root may still set them: none of root's own is kept.
  if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.group) != 0 ||
      ::setuid(uid) != 0) {
    return posix::refusalOf(errno);
  }
  // For good: a process that could take root back has not let it go.
  distrust.reason = Distrust::Reason::RootKept;
  if (::setuid(0) == 0) return Refusal::AccessDenied;
  distrust = {};
  return Refusal::None;
}

bool writableByOthers(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
         !(S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0);
}

/// Whether `status` keeps the configuration as safe as the user `runAs` is: it belongs to that
/// user or root, and nobody else may write it. `distrust` tells why not.
bool trusted(const std::string& path, const struct stat& status, uid_t runAs, Distrust& distrust) {
  if (status.st_uid != 0 && status.st_uid != runAs) {
    distrust = {Distrust::Reason::OwnedByAnother, path, status.st_uid, runAs};
    return false;
  }
  if (!S_ISLNK(status.st_mode) && writableByOthers(status)) {
    distrust = {Distrust::Reason::WritableByOthers, path, status.st_uid, runAs};
    return false;
  }
  return true;
}

}  // namespace

Refusal takeOwnersIdentity(const std::string& path, Distrust& distrust) {
  if (::geteuid() != 0) return Refusal::None;
  Examined examined;
  if (const Refusal refusal = examine(path, examined, distrust); refusal != Refusal::None) {
    return refusal;
  }
  const struct stat& owner =
      examined.directory.st_uid != 0 || !examined.exists ? examined.directory : examined.file;
  if (owner.st_uid == 0) return Refusal::None;
  // What root walked to, this user walks to anew: a directory it may not pass is not passed.
  forgetReachedDirectories();
  return becomeUser(owner.st_uid, path, distrust);
}

Refusal checkOwnerAlone(const std::string& path, Distrust& distrust) {
  RealTarget file;
  std::vector<PassedStep> passed;
  if (const Refusal refusal = resolveNoting(path, file, passed, distrust);
      refusal != Refusal::None) {
    return refusal;
  }
  const uid_t runAs = ::geteuid();
  for (const PassedStep& step : passed) {
    if (!trusted(step.path, step.status, runAs, distrust)) return Refusal::Unsafe;
  }
  if (file.exists && !trusted(file.path, file.status, runAs, distrust)) return Refusal::Unsafe;
  return Refusal::None;
}

}  // namespace molven::host
