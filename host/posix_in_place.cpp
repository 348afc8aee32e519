// Counting a file in place on POSIX: positioned writes, zeroed ranges and the journal that lets a
// rewrite in place survive a kill.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/posix_detail.h"

namespace molven::host::posix {

// Checks the limit before the first byte goes out: with a limit of 1000, 200 bytes at offset 900
// are refused whole. After that, partial writes continue where they stopped and interrupted ones
// are repeated. A write that takes nothing ends the loop with Refusal::None, so callers must also
// compare the byte count with the size.
Transfer writeAt(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
  // A write the file-size limit cuts short would leave the file half old, half new.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      offset + size > limit.rlim_cur) {
    return {0, Refusal::DiskFull};
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put == 0) {
      break;
    } else if (errno != EINTR) {
      return {done, refusalOf(errno, "")};
    }
  }
  return {done, Refusal::None};
}

Refusal zeroRange(int fd, std::uint64_t offset, std::uint64_t length) {
  // fallocate rejects a length of zero as invalid.
  if (length == 0) return Refusal::None;
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(length)) == 0) {
    return Refusal::None;
  }
  // Only a file system or kernel without hole punching falls through to writing zeros; other
  // errors are returned.
  if (errno != EOPNOTSUPP && errno != ENOSYS) return refusalOf(errno, "");
  const std::vector<std::uint8_t> zeros(std::min<std::uint64_t>(length, 1 << 16), 0);
  for (std::uint64_t done = 0; done < length;) {
    // The last piece may be shorter: 150000 bytes go out as 65536, 65536 and 18928.
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, zeros.size()));
    const Transfer put = writeAt(fd, offset + done, zeros.data(), piece);
    if (put.refusal != Refusal::None) return put.refusal;
    if (put.bytes < piece) return Refusal::DiskFull;
    done += piece;
  }
  return Refusal::None;
}

// Puts the journal beside its file as a hidden name: /data/count.txt gives
// /data/.count.txt.molven-journal. For the root directory the prefix is emptied, which avoids a
// double slash.
std::string journalPath(const std::string& path) {
  const std::string directory = directoryOf(path);
  return (directory == "/" ? "" : directory) + "/." + path.substr(path.find_last_of('/') + 1) +
         ".molven-journal";
}

Refusal writeJournal(const std::string& path, std::string_view bytes) {
  const std::string name = journalPath(path);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  // No space at this point means the directory could not take the new entry, as no data has been
  // written yet.
  if (fd < 0) return errno == ENOSPC ? Refusal::DirectoryFull : refusalOf(errno, name);
  const Transfer put = writeAt(fd, 0, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size());
  // The order matters: fsync runs only after every byte was written, and the first failure is the
  // one reported.
  Refusal refusal = put.refusal != Refusal::None ? put.refusal
                    : put.bytes < bytes.size()   ? Refusal::DiskFull
                    : ::fsync(fd) != 0           ? refusalOf(errno, "")
                                                 : Refusal::None;
  if (::close(fd) != 0 && refusal == Refusal::None && errno != EINTR) refusal = refusalOf(errno, "");
  // A journal that was not completely written and synced is removed, so that a later read does not
  // find a partial one.
  if (refusal != Refusal::None) ::unlink(name.c_str());
  return refusal;
}

// When the open fails, bytes keeps its old content; when a read fails, it holds what came before
// the failure.
Refusal readJournal(const std::string& path, std::string& bytes) {
  const std::string name = journalPath(path);
  // O_NONBLOCK keeps the open from waiting for a writer if the name belongs to a FIFO.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return refusalOf(errno, name);
  char buffer[512];
  bytes.clear();
  Refusal refusal = Refusal::None;
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      refusal = refusalOf(errno, "");
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The check follows the append, so up to 4608 bytes can be returned, still with Refusal::None;
    // the caller has to judge the content.
    if (bytes.size() > 4096) break;  // no journal is this long: not one of ours
  }
  ::close(fd);
  return refusal;
}

}  // namespace molven::host::posix
