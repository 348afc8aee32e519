#pragma once
// A file of the POSIX host: an open file descriptor that carries the file's operations and is
// closed as the object is destroyed. What the open that made it found (the file's kind and
// identity) is kept, so asking for them takes no system call and tells what the open reached, not
// what a name reaches now; a descriptor opened otherwise is asked each time.

#include <sys/stat.h>

#include <optional>

#include "host/file.h"

namespace molven::host::posix {

/// The file operations on one descriptor, for `Base` (File, or a kind of file with more to do).
template <class Base>
class DescriptorFile : public Base {
 public:
  /// Owns `fd`; `opened` is what its open found, or nothing where the descriptor is to be asked.
  explicit DescriptorFile(int fd, std::optional<struct stat> opened = std::nullopt)
      : fd_(fd), opened_(opened) {}
  ~DescriptorFile() override;

  Transfer read(std::uint8_t* bytes, std::size_t size) override;
  Transfer readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) override;
  Refusal size(std::uint64_t& size) override;
  Refusal sync() override;
  Refusal cut(std::uint64_t length) override;
  Refusal reserve(std::uint64_t length) override;
  Refusal zero(std::uint64_t offset, std::uint64_t length) override;
  Refusal lock(std::chrono::milliseconds bound) override;
  Refusal lockDescription(std::chrono::milliseconds bound) override;
  Refusal closeToOthers() override;
  Refusal hold() override;
  bool stillHeld() override;
  Refusal skipHole(std::uint64_t& skipped) override;
  FileSystem fileSystem() override;
  std::optional<FileIdentity> identity() override;
  bool isRegularFile() override;
  bool isDeviceOrPipe() override;
  Refusal close() override;

  /// The descriptor, -1 once closed.
  int descriptor() const { return fd_; }

 protected:
  Transfer put(const std::uint8_t* bytes, std::size_t size) override;
  Transfer putAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) override;
  /// Gives the descriptor up without closing it: the object then holds none.
  int releaseDescriptor();

 private:
  /// The status its open found, else what fstat says now.
  std::optional<struct stat> status() const;

  int fd_ = -1;
  std::optional<struct stat> opened_;
};

/// A file of the POSIX host.
using PosixFile = DescriptorFile<File>;

/// The descriptor of a file the POSIX host made, -1 for any other.
int descriptorOf(File* file);

}  // namespace molven::host::posix
