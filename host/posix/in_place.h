#pragma once
// Changing a file in place on POSIX: positioned writes and zeroed ranges.

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace molven::host::posix {

/// pwrite of every byte, refused as DiskFull with nothing written when the file-size limit
/// would cut it.
Transfer writeAt(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
/// Bytes [offset, offset + length) made to read as 0x00: a punched hole, else written zeros.
Refusal zeroRange(int fd, std::uint64_t offset, std::uint64_t length);
/// The most bytes a new file on the file system of `fd` could take now: its blocks free for this
/// process, and no more than the process's file-size limit; the largest number where neither
/// bounds it.
std::uint64_t roomIn(int fd);

}  // namespace molven::host::posix
