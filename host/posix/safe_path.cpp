#include "host/posix/safe_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

#include "core/path_components.h"
#include "host/posix/refusal_of.h"

namespace molven::host {

/// How far a walk has come: the directory it stands in, the directory or link its last step came
/// from, the directory's absolute path ("" for the root), the links followed on the way, and every
/// directory entered and link followed, in the order of the walk.
struct Walk {
  std::shared_ptr<const Descriptor> directory;
  struct stat from {};
  std::string walked;
  int links = 0;
  std::vector<PassedStep> passed;
};

namespace {

constexpr int kMostLinks = 40;

/// At most this many directories are kept (see WalkedDirectories).
constexpr std::size_t kMostReached = 8;

}  // namespace

/// The walks kept, by the components that reached them, and their keys, earliest first.
struct WalkedDirectories::Kept {
  std::map<std::string, Walk, std::less<>> reached;
  std::vector<std::string> inOrder;

  /// Keeps `walk` as the walk that reached the directory of the components `key`.
  void keep(std::string_view key, const Walk& walk) {
    if (reached.find(key) != reached.end()) return;
    if (inOrder.size() == kMostReached) {
      reached.erase(inOrder.front());
      inOrder.erase(inOrder.begin());
    }
    inOrder.emplace_back(key);
    reached.emplace(key, walk);
  }
};

namespace {

/// The components of `text` still to walk, last first, without the empty ones and ".".
void pushComponents(std::string_view text, std::vector<std::string>& todo) {
  std::vector<std::string> found;
  forEachPathComponent(text, [&found](std::string_view component) {
    if (component != ".") found.emplace_back(component);
  });
  todo.insert(todo.end(), found.rbegin(), found.rend());
}

/// The walk that stands in the root directory.
Refusal rootWalk(Walk& walk) {
  Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  if (!root.isOpen() || ::fstat(root.get(), &status) != 0) return posix::refusalOf(errno);
  walk = Walk{std::make_shared<const Descriptor>(std::move(root)), status, {}, 0, {}};
  walk.passed.push_back({"/", status});
  return Refusal::None;
}

/// `path` without its last component ("" for the root).
std::string parentOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

/// The components of the absolute `path` "/"-joined, and where each of its prefixes ends there.
struct PathPrefixes {
  std::string joined;
  std::vector<std::size_t> ends;  ///< ends[n]: the end of the first n components (ends[0] = 0)
  explicit PathPrefixes(std::string_view path) : ends{0} {
    forEachPathComponent(path, [this](std::string_view component) {
      if (component == ".") return;
      joined += '/';
      joined += component;
      ends.push_back(joined.size());
    });
  }
  std::string_view prefix(std::size_t count) const {
    return std::string_view(joined).substr(0, ends[count]);
  }
  std::size_t count() const { return ends.size() - 1; }
};

/// Walks `path` as WalkedDirectories::resolve describes, from the deepest directory of its own
/// components reached before; `walk.passed` gathers the steps, those of the walk it goes on from
/// first.
Refusal walkTo(WalkedDirectories::Kept& kept, const std::string& path, RealTarget& target,
               Walk& walk, LastComponent lastLook) {
  const PathPrefixes prefixes(path);
  std::size_t reached = prefixes.count();
  while (reached > 0) {
    --reached;  // never the last component: it is the target, looked at anew
    const auto found = kept.reached.find(prefixes.prefix(reached));
    if (found == kept.reached.end()) continue;
    walk = found->second;
    break;
  }
  if (!walk.directory) {
    reached = 0;
    if (const Refusal refusal = rootWalk(walk); refusal != Refusal::None) return refusal;
  }
  std::vector<std::string> todo;
  pushComponents(std::string_view(prefixes.joined).substr(prefixes.ends[reached]), todo);
  std::size_t ownLeft = todo.size();  // of the path's own components, at the bottom of `todo`
  const auto pass = [&walk](const std::string& at, const struct stat& status) {
    walk.passed.push_back({at.empty() ? "/" : at, status});
  };
  // The walk ends at the last component `name`, which exists or not.
  const auto settle = [&](const std::string& name, bool exists, const struct stat& status) {
    target.directory = walk.directory;
    target.name = name;
    target.path = walk.walked;
    target.path += "/" + name;
    target.from = walk.from;
    target.exists = exists;
    target.status = status;
    return Refusal::None;
  };
  while (!todo.empty()) {
    const bool own = todo.size() == ownLeft;  // of the path itself, not of a link's text
    if (own) {
      if (ownLeft == 1 && prefixes.count() > 1) {
        kept.keep(prefixes.prefix(prefixes.count() - 1), walk);
      }
      --ownLeft;
    }
    const std::string name = std::move(todo.back());
    todo.pop_back();
    const bool last = todo.empty();
    if (last && own && lastLook == LastComponent::LeftToTheOpen && name != "..") {
      return settle(name, true, {});
    }
    if (name == "..") {
      // Only a link's text can hold "..": the names molven is given are canonical.
      Descriptor parent(::openat(walk.directory->get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat status {};
      if (!parent.isOpen() || ::fstat(parent.get(), &status) != 0) return posix::refusalOf(errno);
      if (!isSafeStep(walk.from, status)) return Refusal::Unsafe;
      if (last) return Refusal::AccessDenied;  // a directory, never a file's name
      walk.directory = std::make_shared<const Descriptor>(std::move(parent));
      walk.from = status;
      walk.walked = parentOf(walk.walked);
      pass(walk.walked, status);
      continue;
    }
    struct stat status {};
    Descriptor child;
    int error = 0;
    // The last component is only looked at: its open checks it again. A link is always opened,
    // so that the text followed is the text of the link whose owner was checked.
    if (last && ::fstatat(walk.directory->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
    }
    if (!last || (error == 0 && S_ISLNK(status.st_mode))) {
      child.reset(::openat(walk.directory->get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!child.isOpen() || ::fstat(child.get(), &status) != 0) error = errno;
    }
    if (error != 0) {
      if (error == ENOENT && last) return settle(name, false, status);
      return error == ENOENT ? Refusal::PathNotFound : posix::refusalOf(error);
    }
    if (!isSafeStep(walk.from, status)) return Refusal::Unsafe;
    if (S_ISLNK(status.st_mode)) {
      pass(walk.walked + "/" + name, status);
      if (++walk.links > kMostLinks) return posix::refusalOf(ELOOP);
      char text[PATH_MAX];
      const ssize_t length = ::readlinkat(child.get(), "", text, sizeof text);
      if (length < 0) return posix::refusalOf(errno);
      if (static_cast<std::size_t>(length) == sizeof text) return posix::refusalOf(ENAMETOOLONG);
      const std::string_view link(text, static_cast<std::size_t>(length));
      if (link.empty()) return Refusal::PathNotFound;
      pushComponents(link, todo);
      if (link.front() == '/') {
        Walk root;
        if (const Refusal refusal = rootWalk(root); refusal != Refusal::None) return refusal;
        if (!isSafeStep(status, root.from)) return Refusal::Unsafe;
        if (todo.empty()) return Refusal::AccessDenied;  // a link to "/"
        walk.directory = root.directory;
        walk.walked.clear();
        pass(walk.walked, root.from);
      } else if (todo.empty()) {
        return Refusal::AccessDenied;  // a link to "." : a directory
      }
      walk.from = status;
      continue;
    }
    if (!last) {
      if (!S_ISDIR(status.st_mode)) return Refusal::PathNotFound;
      walk.directory = std::make_shared<const Descriptor>(std::move(child));
      walk.from = status;
      walk.walked += "/" + name;
      pass(walk.walked, status);
      continue;
    }
    return settle(name, true, status);
  }
  return Refusal::AccessDenied;  // "/" itself: a directory
}

}  // namespace

bool isSafeStep(const struct stat& from, const struct stat& to) {
  return from.st_uid == 0 || from.st_uid == to.st_uid;
}

WalkedDirectories::WalkedDirectories() = default;

WalkedDirectories::~WalkedDirectories() = default;

Refusal WalkedDirectories::resolve(const std::string& path, RealTarget& target,
                                   std::vector<PassedStep>* passed, LastComponent last) {
  if (!kept_)
    kept_ = std::make_unique<Kept>();  // on the first walk: the host's start allocates none
  Walk walk;
  const Refusal refusal = walkTo(*kept_, path, target, walk, last);
  if (passed) passed->insert(passed->end(), walk.passed.begin(), walk.passed.end());
  return refusal;
}

void WalkedDirectories::forget() { kept_.reset(); }

Refusal openRealTarget(const RealTarget& target, int flags, Descriptor& opened,
                       struct stat& status) {
  opened.reset(::openat(target.directory->get(), target.name.c_str(),
                        flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!opened.isOpen()) return posix::refusalOf(errno);
  if (::fstat(opened.get(), &status) != 0) return posix::refusalOf(errno);
  if (!isSafeStep(target.from, status)) {
    opened.reset();
    return Refusal::Unsafe;
  }
  return Refusal::None;
}

}  // namespace molven::host
