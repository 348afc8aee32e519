#include "host/posix/descriptor_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/description_lock.h"
#include "host/posix/file_system.h"
#include "host/posix/in_place.h"
#include "host/posix/locks_and_leases.h"
#include "host/posix/refusal_of.h"

namespace molven::host::posix {

template <class Base>
DescriptorFile<Base>::~DescriptorFile() {
  if (fd_ >= 0) ::close(fd_);
}

template <class Base>
Transfer DescriptorFile<Base>::read(std::uint8_t* bytes, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, bytes, size);
    if (got >= 0) return {static_cast<std::size_t>(got), Refusal::None};
    if (errno != EINTR) return {0, refusalOf(errno)};
  }
}

template <class Base>
Transfer DescriptorFile<Base>::readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) {
  for (;;) {
    const ssize_t got = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
    if (got >= 0) return {static_cast<std::size_t>(got), Refusal::None};
    if (errno != EINTR) return {0, refusalOf(errno)};
  }
}

template <class Base>
Transfer DescriptorFile<Base>::put(const std::uint8_t* bytes, std::size_t size) {
  return writeAll(size, [&](std::size_t done) { return ::write(fd_, bytes + done, size - done); });
}

template <class Base>
Transfer DescriptorFile<Base>::putAt(std::uint64_t offset, const std::uint8_t* bytes,
                                     std::size_t size) {
  return writeAt(fd_, offset, bytes, size);
}

template <class Base>
Refusal DescriptorFile<Base>::size(std::uint64_t& size) {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return refusalOf(errno);
  size = static_cast<std::uint64_t>(status.st_size);
  return Refusal::None;
}

template <class Base>
Refusal DescriptorFile<Base>::sync() {
  return ::fsync(fd_) == 0 ? Refusal::None : refusalOf(errno);
}

template <class Base>
Refusal DescriptorFile<Base>::cut(std::uint64_t length) {
  return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 ? Refusal::None : refusalOf(errno);
}

template <class Base>
Refusal DescriptorFile<Base>::reserve(std::uint64_t length) {
  if (length == 0 || ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) {
    return Refusal::None;
  }
  if (errno == EOPNOTSUPP || errno == ENOSYS) return Refusal::None;
  return errno == ENOSPC || errno == EFBIG ? Refusal::DiskFull : refusalOf(errno);
}

template <class Base>
Refusal DescriptorFile<Base>::zero(std::uint64_t offset, std::uint64_t length) {
  return zeroRange(fd_, offset, length);
}

template <class Base>
Refusal DescriptorFile<Base>::lock(std::chrono::milliseconds bound) {
  return lockExclusive(fd_, bound);
}

template <class Base>
Refusal DescriptorFile<Base>::lockDescription(std::chrono::milliseconds bound) {
  return posix::lockDescription(fd_, bound);
}

template <class Base>
Refusal DescriptorFile<Base>::closeToOthers() {
  const std::optional<struct stat> found = status();
  if (!found || (found->st_mode & 077) == 0) return Refusal::None;
  return ::fchmod(fd_, 0600) == 0 ? Refusal::None : refusalOf(errno);
}

template <class Base>
Refusal DescriptorFile<Base>::hold() {
  return holdExclusive(fd_);
}

template <class Base>
bool DescriptorFile<Base>::stillHeld() {
  return holdsLease(fd_);
}

template <class Base>
Refusal DescriptorFile<Base>::skipHole(std::uint64_t& skipped) {
  skipped = 0;
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return refusalOf(errno);
  off_t data = ::lseek(fd_, at, SEEK_DATA);
  if (data < 0 && errno == ENXIO) data = ::lseek(fd_, 0, SEEK_END);  // a hole to the end
  if (data > at) skipped = static_cast<std::uint64_t>(data - at);
  return Refusal::None;  // a file system that cannot tell holes reads them as zeros
}

template <class Base>
FileSystem DescriptorFile<Base>::fileSystem() {
  return fileSystemOf(fd_);
}

template <class Base>
std::optional<struct stat> DescriptorFile<Base>::status() const {
  if (opened_) return opened_;
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return std::nullopt;
  return now;
}

template <class Base>
std::optional<FileIdentity> DescriptorFile<Base>::identity() {
  const std::optional<struct stat> found = status();
  if (!found) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(found->st_dev),
                      static_cast<std::uint64_t>(found->st_ino)};
}

template <class Base>
bool DescriptorFile<Base>::isRegularFile() {
  const std::optional<struct stat> found = status();
  return found && S_ISREG(found->st_mode);
}

template <class Base>
bool DescriptorFile<Base>::isDeviceOrPipe() {
  const std::optional<struct stat> found = status();
  return found && (S_ISCHR(found->st_mode) || S_ISFIFO(found->st_mode) || S_ISSOCK(found->st_mode));
}

template <class Base>
Refusal DescriptorFile<Base>::close() {
  const int fd = releaseDescriptor();
  return ::close(fd) == 0 || errno == EINTR ? Refusal::None : refusalOf(errno);
}

template <class Base>
int DescriptorFile<Base>::releaseDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

template class DescriptorFile<File>;
template class DescriptorFile<Replacement>;

int descriptorOf(File* file) {
  if (const auto* plain = dynamic_cast<const DescriptorFile<File>*>(file)) {
    return plain->descriptor();
  }
  return -1;
}

}  // namespace molven::host::posix
