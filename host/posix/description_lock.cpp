#include "host/posix/description_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "host/posix/refusal_of.h"
#include "host/posix/retry_within.h"

namespace molven::host::posix {

Refusal lockDescription(int fd, std::chrono::milliseconds bound) {
  return retryWithin(bound, [fd] {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // from the start, l_len 0: to the end, however the file grows
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return Refusal::None;
    switch (errno) {
      case EAGAIN:
      case EACCES:
      case EINTR: return Refusal::SharingViolation;
      case EBADF:
      case ENOLCK:
      case EINVAL:
      case EOPNOTSUPP: return Refusal::Unsupported;
      default: return refusalOf(errno, "");
    }
  });
}

}  // namespace molven::host::posix
