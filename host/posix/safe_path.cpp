#include "host/posix/safe_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

#include "host/posix/posix_detail.h"

namespace molven::host {
namespace {

constexpr int kMostLinks = 40;

/// The components of `text` still to walk, last first, without the empty ones and ".".
void pushComponents(std::string_view text, std::vector<std::string>& todo) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('/', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view component = text.substr(at, end - at);
    if (!component.empty() && component != ".") found.emplace_back(component);
    at = end + 1;
  }
  todo.insert(todo.end(), found.rbegin(), found.rend());
}

/// Opens the root directory for path operations into `directory`, and its status into `status`.
Refusal openRoot(Descriptor& directory, struct stat& status, std::string& path) {
  directory.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory.isOpen() || ::fstat(directory.get(), &status) != 0) return posix::refusalOf(errno);
  path.clear();
  return Refusal::None;
}

/// `path` without its last component ("" for the root).
std::string parentOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

bool isSafeStep(const struct stat& from, const struct stat& to) {
  return from.st_uid == 0 || from.st_uid == to.st_uid;
}

Refusal resolveRealTarget(const std::string& path, RealTarget& target,
                          std::vector<PassedStep>* passed) {
  Descriptor directory;
  struct stat from {};
  std::string walked;  // the absolute path of `directory`, "" for the root
  const auto pass = [&](const std::string& at, const struct stat& status) {
    if (passed) passed->push_back({at.empty() ? "/" : at, status});
  };
  if (const Refusal refusal = openRoot(directory, from, walked); refusal != Refusal::None) {
    return refusal;
  }
  pass(walked, from);
  std::vector<std::string> todo;
  pushComponents(path, todo);
  // The walk ends at the last component `name`, which exists or not.
  const auto settle = [&](const std::string& name, bool exists, const struct stat& status) {
    target.directory = std::move(directory);
    target.name = name;
    target.path = walked;
    target.path += "/" + name;
    target.from = from;
    target.exists = exists;
    target.status = status;
    return Refusal::None;
  };
  int links = 0;
  while (!todo.empty()) {
    const std::string name = std::move(todo.back());
    todo.pop_back();
    const bool last = todo.empty();
    if (name == "..") {
      // Only a link's text can hold "..": the names molven is given are canonical.
      Descriptor parent(::openat(directory.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat status {};
      if (!parent.isOpen() || ::fstat(parent.get(), &status) != 0) return posix::refusalOf(errno);
      if (!isSafeStep(from, status)) return Refusal::Unsafe;
      if (last) return Refusal::AccessDenied;  // a directory, never a file's name
      directory = std::move(parent);
      from = status;
      walked = parentOf(walked);
      pass(walked, status);
      continue;
    }
    struct stat status {};
    Descriptor child;
    int error = 0;
    // The last component is only looked at: its open checks it again. A link is always opened,
    // so that the text followed is the text of the link whose owner was checked.
    if (last && ::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
    }
    if (!last || (error == 0 && S_ISLNK(status.st_mode))) {
      child.reset(::openat(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!child.isOpen() || ::fstat(child.get(), &status) != 0) error = errno;
    }
    if (error != 0) {
      if (error == ENOENT && last) return settle(name, false, status);
      return error == ENOENT ? Refusal::PathNotFound : posix::refusalOf(error);
    }
    if (!isSafeStep(from, status)) return Refusal::Unsafe;
    if (S_ISLNK(status.st_mode)) {
      pass(walked + "/" + name, status);
      if (++links > kMostLinks) return posix::refusalOf(ELOOP);
      char text[PATH_MAX];
      const ssize_t length = ::readlinkat(child.get(), "", text, sizeof text);
      if (length < 0) return posix::refusalOf(errno);
      if (static_cast<std::size_t>(length) == sizeof text) return posix::refusalOf(ENAMETOOLONG);
      const std::string_view link(text, static_cast<std::size_t>(length));
      if (link.empty()) return Refusal::PathNotFound;
      pushComponents(link, todo);
      if (link.front() == '/') {
        struct stat root {};
        if (const Refusal refusal = openRoot(directory, root, walked); refusal != Refusal::None) {
          return refusal;
        }
        if (!isSafeStep(status, root)) return Refusal::Unsafe;
        if (todo.empty()) return Refusal::AccessDenied;  // a link to "/"
        pass(walked, root);
      } else if (todo.empty()) {
        return Refusal::AccessDenied;  // a link to "." : a directory
      }
      from = status;
      continue;
    }
    if (!last) {
      if (!S_ISDIR(status.st_mode)) return Refusal::PathNotFound;
      directory = std::move(child);
      from = status;
      walked += "/" + name;
      pass(walked, status);
      continue;
    }
    return settle(name, true, status);
  }
  return Refusal::AccessDenied;  // "/" itself: a directory
}

Refusal openRealTarget(const RealTarget& target, int flags, Descriptor& opened) {
  opened.reset(::openat(target.directory.get(), target.name.c_str(),
                        flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!opened.isOpen()) return posix::refusalOf(errno);
  struct stat status {};
  if (::fstat(opened.get(), &status) != 0) return posix::refusalOf(errno);
  if (!isSafeStep(target.from, status)) {
    opened.reset();
    return Refusal::Unsafe;
  }
  return Refusal::None;
}

}  // namespace molven::host
