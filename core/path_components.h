#pragma once
// Splitting the host's "/"-joined path names: their components, the directory a name lies in and
// the name's last component. Every part of molven that takes a host name apart does it here.

#include <cstddef>
#include <string>
#include <string_view>

namespace molven {

/// Calls `apply` with each non-empty component of the "/"-joined `path`, first to last.
template <class Apply>
void forEachPathComponent(std::string_view path, Apply apply) {
  for (std::size_t at = 0; at < path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) apply(path.substr(at, end - at));
    at = end + 1;
  }
}

/// Where the last component of `path` starts: just after its last "/", or 0 when it has none.
inline std::size_t lastComponentStart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

/// The directory part of an absolute path: "/" for a name in the root (or a name without "/").
inline std::string directoryOf(std::string_view path) {
  const std::size_t start = lastComponentStart(path);
  return start <= 1 ? std::string("/") : std::string(path.substr(0, start - 1));
}

}  // namespace molven
