// A malloc that fails once, preloaded into a dynamically linked run (LD_PRELOAD): with
// MOLVEN_FAIL_ALLOCATION=N the Nth allocation of the process gives no memory (operator new, which
// allocates through malloc, then throws std::bad_alloc); every other is the C library's. With
// MOLVEN_COUNT_ALLOCATIONS=FILE nothing fails and the number of allocations made is written to
// FILE when the process ends.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

namespace {

long made = 0;
long failing = -1;  ///< the allocation that fails; 0 for none; -1 before the environment is read

/// Whether this allocation is the one that fails.
bool fails() {
  if (failing < 0) {
    const char* number = std::getenv("MOLVEN_FAIL_ALLOCATION");  // getenv allocates nothing
    failing = number ? std::atol(number) : 0;
  }
  return ++made == failing;
}

struct CountAtExit {
  ~CountAtExit() {
    const char* file = std::getenv("MOLVEN_COUNT_ALLOCATIONS");
    if (!file) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld\n", made);
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t put = ::write(fd, text, static_cast<std::size_t>(length));
    ::close(fd);
  }
} countAtExit;

}  // namespace

extern "C" void* malloc(std::size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
  if (fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}
