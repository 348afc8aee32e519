/*
 * Reads directory entries straight from the kernel, up to 8 KiB a call, and passes on each name
 * while its batch is still in the buffer, which the next read overwrites.
 */
#include "host/posix/directory_listing.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/posix/descriptor.h"

namespace molven::host {

bool listDirectory(int directory, const std::function<void(const char* name)>& each,
                   int mostReads) {
  // Opening "." anew gives a listing with its own offset, so the caller's descriptor keeps its
  // position.
  const Descriptor listing(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.isOpen()) return false;
  alignas(8) char entries[8192];
  for (int reads = 0;; ++reads) {
    // Only a read that returns 0 proves the end: with a bound of 4, a directory whose names fit
    // exactly four reads still gives false.
    if (mostReads > 0 && reads == mostReads) return false;
    const long got = ::syscall(SYS_getdents64, listing.get(), entries, sizeof entries);
    if (got == 0) return true;
    if (got < 0) return false;
    for (long at = 0; at < got;) {
      struct Entry {
        ino64_t inode;
        off64_t next;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const Entry*>(entries + at);
      each(entry->name);
      at += entry->length;
    }
  }
}

}  // namespace molven::host
