#include "paths/canonical_path.h"

#include <algorithm>
#include <optional>

#include "core/failure.h"

namespace molven {
namespace {

/// The bytes no file name may hold, apart from those below 32.
constexpr std::string_view kForbiddenBytes = "\"+,:;<=>[]|*?";

/// Whether a byte of a written path separates components.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

/// Whether a byte of a POSIX current directory separates components.
bool isPosixSeparator(char c) { return c == '/'; }

/// Whether `path` starts with a separator.
bool startsWithSeparator(std::string_view path) { return !path.empty() && isSeparator(path[0]); }

/// Whether the path starts with a drive letter and its colon.
bool startsWithDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

/// Whether the path holds a byte no file name may hold.
bool holdsForbidden(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || kForbiddenBytes.find(c) != std::string_view::npos;
  });
}

/// Whether a component other than "." and ".." breaks the dot rules: a leading dot, or two dots.
bool breaksDotRules(std::string_view component) {
  return component.front() == '.' || std::count(component.begin(), component.end(), '.') > 1;
}

/// `component` without the dots and spaces it ends with, which Windows drops from a name.
std::string_view withoutTrailingDotsAndSpaces(std::string_view component) {
  const std::size_t last = component.find_last_not_of(". ");
  return component.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

/// The byte that joins components under `rules`.
char joinerOf(PathRules rules) { return rules == PathRules::Windows ? '\\' : '/'; }

/// Calls `apply` with each component of `path`, empty ones included.
template <class Separator, class Apply>
void forEachComponent(std::string_view path, Separator separator, Apply apply) {
  std::string_view::iterator start = path.begin();
  while (start != path.end()) {
    const auto end = std::find_if(start, path.end(), separator);
    apply(std::string_view(start, end));
    start = end == path.end() ? end : end + 1;
  }
}

/// Adds one written component to `components`, each led by the joiner of `rules`.
void applyComponent(PathRules rules, Text& components, std::string_view component,
                    const Where& where) {
  if (component.empty() || component == ".") return;
  if (component == "..") {
    if (components.empty()) raiseRunFailure(Failure::BadFileName, where);
    components.resize(components.rfind(joinerOf(rules)));
    return;
  }
  if (breaksDotRules(component)) raiseRunFailure(Failure::BadFileName, where);
  if (rules == PathRules::Windows) component = withoutTrailingDotsAndSpaces(component);
  if (component.empty()) raiseRunFailure(Failure::BadFileName, where);
  components += joinerOf(rules);
  components += component;
}

/// Adds every written component of `path` to `components`.
void applyComponents(PathRules rules, Text& components, std::string_view path, const Where& where) {
  forEachComponent(path, isSeparator, [&](std::string_view component) {
    applyComponent(rules, components, component, where);
  });
}

/// The components of a current directory, unchecked, each led by the joiner of `rules`; empty
/// for a root.
template <class Separator>
Text directoryComponents(PathRules rules, std::string_view directory, Separator separator) {
  Text components;
  forEachComponent(directory, separator, [&](std::string_view component) {
    if (!component.empty()) components.append(1, joinerOf(rules)).append(component);
  });
  return components;
}

Text posixCanonicalPath(std::string_view path, std::string_view currentDirectory,
                        const Where& where) {
  if (startsWithDrive(path)) raiseRunFailure(Failure::DeviceUnavailable, where);
  if (holdsForbidden(path)) raiseRunFailure(Failure::BadFileName, where);
  Text result = startsWithSeparator(path)
                    ? Text()
                    : directoryComponents(PathRules::Posix, currentDirectory, isPosixSeparator);
  applyComponents(PathRules::Posix, result, path, where);
  if (result.empty()) result.push_back('/');
  return result;
}

/// The tree a Windows path starts in: a drive ("C:") or a UNC root ("\\server\share").
struct WindowsRoot {
  Text name;               ///< "C:" (the letter upper case) or "\\server\share"
  std::size_t end = 0;     ///< where the path goes on after the root
  bool isDrive = false;    ///< a drive letter rather than a UNC root
  bool wellFormed = true;  ///< a drive, or a UNC root with a server and a share named
};

/// Where the component of `path` that starts at `from` ends.
std::size_t componentEnd(std::string_view path, std::size_t from) {
  return std::min(path.find_first_of("/\\", from), path.size());
}

/// Whether `name` may stand as a UNC root's server or share.
bool namesUncPart(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

/// The root `path` starts with, or nothing when it starts with neither a drive nor two
/// separators.
std::optional<WindowsRoot> windowsRoot(std::string_view path) {
  if (startsWithDrive(path)) {
    const char letter = static_cast<char>(path[0] & ~0x20);
    return WindowsRoot{Text{letter, ':'}, 2, true};
  }
  if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return std::nullopt;
  const std::size_t serverEnd = componentEnd(path, 2);
  const std::size_t shareEnd = componentEnd(path, serverEnd + 1);
  const std::string_view server = path.substr(2, serverEnd - 2);
  const std::string_view share =
      serverEnd < path.size() ? path.substr(serverEnd + 1, shareEnd - serverEnd - 1) : "";
  Text name = Text("\\\\").append(server).append("\\").append(share);
  return WindowsRoot{std::move(name), shareEnd, false, namesUncPart(server) && namesUncPart(share)};
}

Text windowsCanonicalPath(std::string_view path, std::string_view currentDirectory,
                          const Where& where) {
  std::optional<WindowsRoot> root = windowsRoot(path);
  const bool onDrive = root && root->isDrive;
  if (holdsForbidden(onDrive ? path.substr(2) : path) || (root && !root->wellFormed))
    raiseRunFailure(Failure::BadFileName, where);
  const std::optional<WindowsRoot> directoryRoot = windowsRoot(currentDirectory);
  if (!directoryRoot) raiseRunFailure(Failure::DeviceUnavailable, where);
  const std::string_view rest = root ? path.substr(root->end) : path;
  const bool fromDirectory = (!root || onDrive) && !startsWithSeparator(rest);
  if (!root) root = directoryRoot;
  Text components;
  if (fromDirectory) {
    if (root->name != directoryRoot->name) raiseRunFailure(Failure::DeviceUnavailable, where);
    components = directoryComponents(PathRules::Windows,
                                     currentDirectory.substr(directoryRoot->end), isSeparator);
  }
  applyComponents(PathRules::Windows, components, rest, where);
  return root->name + (components.empty() ? Text("\\") : components);
}

}  // namespace

Text canonicalPath(PathRules rules, std::string_view path, std::string_view currentDirectory,
                   const Where& where) {
  Text result = rules == PathRules::Windows ? windowsCanonicalPath(path, currentDirectory, where)
                                            : posixCanonicalPath(path, currentDirectory, where);
  if (result.size() > kMaxCanonicalLength) raiseRunFailure(Failure::BadFileName, where);
  return result;
}

Text canonicalPath(std::string_view path, std::string_view currentDirectory, const Where& where) {
  return canonicalPath(kHostPathRules, path, currentDirectory, where);
}

}  // namespace molven
