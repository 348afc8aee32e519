#pragma once
// An open file of the host, owned by whoever opened it: it carries its own operations and closes
// as it is destroyed. A write that stores fewer bytes than it was given is refused as `DiskFull`
// here, once, so that no holder of a file decides it again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/host_types.h"

namespace molven::host {

/// An open file, a device or a pipe of the host; its destructor closes it.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  /// Writes `size` bytes at the position; fewer stored with no refusal of the host is `DiskFull`.
  Transfer write(const std::uint8_t* bytes, std::size_t size) {
    return fullOrDiskFull(put(bytes, size), size);
  }
  /// Writes `size` bytes at `offset`, leaving the position where it was. A write that the
  /// file-size limit would cut is refused as `DiskFull` with nothing written; fewer bytes stored
  /// with no refusal is `DiskFull` too.
  Transfer writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
    return fullOrDiskFull(putAt(offset, bytes, size), size);
  }

  /// Reads up to `size` bytes; 0 bytes with no refusal is the end of the file.
  virtual Transfer read(std::uint8_t* bytes, std::size_t size) = 0;
  /// Reads up to `size` bytes at `offset`, leaving the position where it was.
  virtual Transfer readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) = 0;
  /// The size of the file in bytes.
  virtual Refusal size(std::uint64_t& size) = 0;
  /// Makes the file's bytes and size durable.
  virtual Refusal sync() = 0;
  /// Cuts the file to `length` bytes.
  virtual Refusal cut(std::uint64_t length) = 0;
  /// Sets room aside for the first `length` bytes of the file, changing neither a byte nor its
  /// size, so that writing them then finds the disk full no more: `DiskFull` when there is no
  /// room. A file system that sets nothing aside is no refusal.
  virtual Refusal reserve(std::uint64_t length) = 0;
  /// Makes `length` bytes from `offset` read as 0x00, in one step where the file system can punch
  /// a hole, else by writing zeros.
  virtual Refusal zero(std::uint64_t offset, std::uint64_t length) = 0;
  /// Takes an exclusive advisory lock (flock) on the file, waiting up to `bound` while another
  /// process holds one: `SharingViolation` once the bound has passed, `Unsupported` where the file
  /// system takes no lock. The lock lasts until the file is closed.
  virtual Refusal lock(std::chrono::milliseconds bound) = 0;
  /// Takes the write lock of the open file description (which no `flock` binds, and NFS and SMB
  /// carry to their server), waiting up to `bound` while another open file description holds
  /// one: `SharingViolation` once the bound has passed, `Unsupported` where the file system takes
  /// no such lock. The file must be open for writing; the lock lasts until it is closed.
  virtual Refusal lockDescription(std::chrono::milliseconds bound) = 0;
  /// Where the file lets its group or others in at all, makes its mode 0600, so that no one but
  /// its owner may open it.
  virtual Refusal closeToOthers() = 0;
  /// Holds every other opener of a regular file back (a write lease): it succeeds only while no
  /// other process has the file open, and then a new open of it waits until this one is closed.
  /// Tried once, never waited for: `SharingViolation` while another process has the file open,
  /// `Unsupported` where no lease can be had (the process neither owns the file nor has the
  /// privilege, or the file system keeps no leases).
  virtual Refusal hold() = 0;
  /// Whether the lease `hold` took is still held, with no break of it under way: from the moment
  /// a process opens the file, the kernel gives the lease up to lease-break-time before it breaks
  /// it.
  virtual bool stillHeld() = 0;
  /// Where the read position lies within a hole (a range the file system keeps no data for, which
  /// reads as 0x00), moves it to the hole's end -- the next data, or the end of the file -- and
  /// gives the bytes passed over in `skipped`; 0 elsewhere, and where the file system cannot tell.
  virtual Refusal skipHole(std::uint64_t& skipped) = 0;
  /// The file system the file lies on.
  virtual FileSystem fileSystem() = 0;
  /// The identity of the file, or nothing when the host cannot tell.
  virtual std::optional<FileIdentity> identity() = 0;
  /// True for a regular file: not a FIFO, a socket, a device or a directory.
  virtual bool isRegularFile() = 0;
  /// True for a character device, a FIFO or a socket: a stream of bytes rather than a file on a
  /// disk.
  virtual bool isDeviceOrPipe() = 0;
  /// Closes the file now and tells the host's refusal of the close; nothing is left to close.
  virtual Refusal close() = 0;

 protected:
  /// Writes up to `size` bytes at the position: what the host stored, and its refusal.
  virtual Transfer put(const std::uint8_t* bytes, std::size_t size) = 0;
  /// Writes up to `size` bytes at `offset`: what the host stored, and its refusal.
  virtual Transfer putAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) = 0;

 private:
  /// `done`, with fewer than `size` bytes stored and no refusal told as `DiskFull`.
  static Transfer fullOrDiskFull(Transfer done, std::size_t size) {
    if (done.refusal == Refusal::None && done.bytes < size) done.refusal = Refusal::DiskFull;
    return done;
  }
};

/// A new file beside an output file's real target (a symbolic link is followed), which replaces
/// the target when it is committed; destroyed uncommitted, it is removed and its target stays as
/// it was.
class Replacement : public File {
 public:
  /// Makes the replacement's bytes durable, closes it, renames it over its target and makes the
  /// rename durable. It is closed whatever the outcome; on a refusal before the rename it is
  /// removed and the target stays as it was. A refused sync of the directory comes after the
  /// rename: the target then holds the new bytes, which a crash of the system may still undo.
  virtual Refusal commit() = 0;
};

}  // namespace molven::host
