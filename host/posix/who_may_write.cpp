// Keeping who may write a file when a replacement takes its place: owner, group, every extended
// attribute (POSIX ACLs are the system.posix_acl_* ones, copied as the kernel gives them) and the
// permission bits, set last so that the ACL mask and the group bits agree as they did.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/posix/refusal_of.h"
#include "host/posix/who_may_write.h"

namespace molven::host::posix {
namespace {

/// The bytes of a list or a value that the kernel gives in two calls: its size, then it.
template <class Call>
bool fetch(Call call, std::vector<char>& bytes) {
  for (int attempt = 0; attempt < 4; ++attempt) {  // it may grow between the two calls
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

/// The names of a file's extended attributes, each ended by a 0 byte; empty where the file
/// system keeps none.
bool attributeNames(int fd, std::vector<char>& names) {
  if (fetch([fd](char* list, std::size_t size) { return ::flistxattr(fd, list, size); }, names)) {
    return true;
  }
  names.clear();
  return errno == ENOTSUP;
}

/// Calls `each` with every name of a list that `attributeNames` gave, until it gives false.
template <class Each>
bool forEachName(const std::vector<char>& names, Each each) {
  for (std::size_t at = 0; at < names.size();
       at += std::char_traits<char>::length(&names[at]) + 1) {
    if (!each(&names[at])) return false;
  }
  return true;
}

/// Makes the replacement's attributes exactly the target's: a new file may have taken some of its
/// own from its directory (a default ACL).
bool copyAttributes(int target, int replacement) {
  std::vector<char> names;
  std::vector<char> own;
  if (!attributeNames(target, names) || !attributeNames(replacement, own)) return false;
  std::vector<char> value;
  return forEachName(own,
                     [&](const char* name) {
                       return ::fgetxattr(target, name, nullptr, 0) >= 0 ||
                              ::fremovexattr(replacement, name) == 0;
                     }) &&
         forEachName(names, [&](const char* name) {
           return fetch(
                      [target, name](char* bytes, std::size_t size) {
                        return ::fgetxattr(target, name, bytes, size);
                      },
                      value) &&
                  ::fsetxattr(replacement, name, value.data(), value.size(), 0) == 0;
         });
}

}  // namespace

bool keepWhoMayWrite(int target, int replacement) {
  struct stat status {};
  if (::fstat(target, &status) != 0 || status.st_nlink > 1) return false;
  return ::fchown(replacement, status.st_uid, status.st_gid) == 0 &&
         copyAttributes(target, replacement) && ::fchmod(replacement, status.st_mode & 07777) == 0;
}

}  // namespace molven::host::posix
