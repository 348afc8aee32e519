#include "host/posix/path_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "host/posix/descriptor.h"
#include "host/posix/directory_listing.h"
#include "host/posix/refusal_of.h"

namespace molven::host {
namespace {

// How many reads of a directory's entries `namesInDirectory` makes at most, 8 KiB each.
constexpr int kMostListingReads = 32;

// The name that `/etc/passwd` or `/etc/group` gives number `id` (the first and third of a line's
// colon-separated fields), or the number itself. The file is read directly, so the names come
// without the name services a statically linked program may not load.
std::string nameIn(const char* database, unsigned id) {
  std::string number = std::to_string(id);
  std::ifstream file(database);
  std::string line;
  while (std::getline(file, line)) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    const auto third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third == std::string::npos) continue;
    if (line.compare(second + 1, third - second - 1, number) == 0) return line.substr(0, first);
  }
  return number;
}

}  // namespace

PathFacts lookAtPath(const std::string& path) {
  PathFacts facts;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return facts;
  facts.exists = true;
  facts.isDirectory = S_ISDIR(status.st_mode);
  facts.isLink = S_ISLNK(status.st_mode);
  facts.isFifo = S_ISFIFO(status.st_mode);
  facts.isSocket = S_ISSOCK(status.st_mode);
  facts.isDevice = S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
  facts.mode = status.st_mode & 07777;
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.owner = nameIn("/etc/passwd", status.st_uid);
  facts.group = nameIn("/etc/group", status.st_gid);
  const int flags = AT_EACCESS | (facts.isLink ? AT_SYMLINK_NOFOLLOW : 0);
  facts.mayRead = ::faccessat(AT_FDCWD, path.c_str(), R_OK, flags) == 0;
  facts.mayWrite = ::faccessat(AT_FDCWD, path.c_str(), W_OK, flags) == 0;
  facts.maySearch = facts.isDirectory && ::faccessat(AT_FDCWD, path.c_str(), X_OK, flags) == 0;
  struct statvfs mount {};
  facts.onReadOnlyMount = ::statvfs(path.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0;
  return facts;
}

Refusal namesInDirectory(const std::string& path, std::vector<std::string>& names) {
  const Descriptor directory(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory.isOpen()) return posix::refusalOf(errno, path);
  const bool whole = listDirectory(
      directory.get(),
      [&names](const char* name) {
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
      },
      kMostListingReads);
  return whole || !names.empty() ? Refusal::None : Refusal::AccessDenied;
}

std::string effectiveUserName() { return nameIn("/etc/passwd", ::geteuid()); }

}  // namespace molven::host
