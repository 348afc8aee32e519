/*
 * Frees a name by renaming whatever holds it to a random unused name in the same directory, once
 * the directory's owner and permissions allow it.
 */
#include "host/posix/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/own_file_names.h"
#include "host/posix/refusal_of.h"
#include "host/posix/replacement_file.h"

namespace molven::host::posix {
namespace {

/// How many random names are tried before nothing is moved.
constexpr int kMostNames = 8;

}  // namespace

bool mayMoveAsideIn(int directory) {
  struct stat status {};
  if (::fstat(directory, &status) != 0) return false;
  const uid_t user = ::geteuid();
  // AT_EACCESS tests the effective user, under which the rename runs, not the real one.
  return (user == 0 || status.st_uid == user) &&
         ::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

Refusal moveAside(int directory, const std::string& name, std::string& setAside) {
  if (!mayMoveAsideIn(directory)) return Refusal::AccessDenied;
  for (int attempt = 0; attempt < kMostNames; ++attempt) {
    const std::string candidate = setAsidePrefix(name) + randomSuffix();
    // RENAME_NOREPLACE checks and renames in one step, so a file appearing at the candidate
    // meanwhile is never overwritten.
    if (::renameat2(directory, name.c_str(), directory, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      setAside = candidate;
      return Refusal::None;
    }
    // Only a taken candidate is worth another try.
    if (errno != EEXIST) return refusalOf(errno);
  }
  return Refusal::Unsafe;
}

}  // namespace molven::host::posix
