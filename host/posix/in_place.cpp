// Changing a file in place on POSIX: positioned writes and zeroed ranges.

#include "host/posix/in_place.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "host/posix/refusal_of.h"

namespace molven::host::posix {

namespace {

/// The process's file-size limit, or the largest number where it has none.
std::uint64_t fileSizeLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return limit.rlim_cur;
}

}  // namespace

Transfer writeAt(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
  // A write the file-size limit cuts short would leave the file half old, half new.
  if (offset + size > fileSizeLimit()) return {0, Refusal::DiskFull};
  return writeAll(size, [&](std::size_t done) {
    return ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
  });
}

Refusal zeroRange(int fd, std::uint64_t offset, std::uint64_t length) {
  // fallocate rejects a length of 0 with EINVAL, which would come back as a refusal.
  if (length == 0) return Refusal::None;
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(length)) == 0) {
    return Refusal::None;
  }
  // Just these two errors mean that holes are not supported here; any other is a real failure and
  // ends the attempt.
  if (errno != EOPNOTSUPP && errno != ENOSYS) return refusalOf(errno);
  // One buffer of at most 64 KiB serves every piece: 150000 bytes go out as 65536, 65536 and
  // 18928.
  const std::vector<std::uint8_t> zeros(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 16)), 0);
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - done, zeros.size()));
    const Transfer put = writeAt(fd, offset + done, zeros.data(), piece);
    if (put.refusal != Refusal::None) return put.refusal;
    if (put.bytes < piece) return Refusal::DiskFull;
    done += piece;
  }
  return Refusal::None;
}

std::uint64_t roomIn(int fd) {
  struct statvfs room {};
  if (::fstatvfs(fd, &room) != 0) return fileSizeLimit();
  const std::uint64_t block = room.f_frsize != 0 ? room.f_frsize : room.f_bsize;
  // Root may take the blocks a file system keeps back from other users.
  const std::uint64_t blocks = ::geteuid() == 0 ? room.f_bfree : room.f_bavail;
  const std::uint64_t free = blocks * block;
  return std::min(free, fileSizeLimit());
}

}  // namespace molven::host::posix
