#include "host/posix/file_system.h"

#include <sys/vfs.h>

#include <array>
#include <cstdint>

namespace molven::host::posix {
namespace {

/// A file system type through which other machines may reach the same files.
struct SharedType {
  std::uint32_t magic;
  const char* name;
};

// The f_type values of statfs(2); FUSE stands for whatever its daemon serves, a network share or
// not, and is taken as shared.
constexpr std::array<SharedType, 5> kSharedTypes{{
    {0x6969, "nfs"},
    {0x517B, "smb"},
    {0xFF534D42, "cifs"},
    {0xFE534D42, "smb2"},
    {0x65735546, "fuse"},
}};

}  // namespace

FileSystem fileSystemOf(int fd) {
  struct statfs status {};
  if (::fstatfs(fd, &status) != 0) return {};
  const auto type = static_cast<std::uint32_t>(status.f_type);
  for (const SharedType& shared : kSharedTypes) {
    if (shared.magic == type) return {true, shared.name};
  }
  return {};
}

}  // namespace molven::host::posix
