#include "paths/canonical_path.h"

#include <algorithm>

#include "core/failure.h"

namespace molven {
namespace {

/// The bytes no file name may hold, apart from those below 32.
constexpr std::string_view kForbiddenBytes = "\"+,:;<=>[]|*?";

/// Whether a byte of a written path separates components.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

/// Whether a byte of the current directory separates components.
bool isDirectorySeparator(char c) { return c == '/'; }

/// Whether the path starts with a drive letter and its colon.
bool startsWithDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

/// Whether no file name may hold the byte.
bool isForbidden(char c) {
  return static_cast<unsigned char>(c) < 32 || kForbiddenBytes.find(c) != std::string_view::npos;
}

/// Whether a component other than "." and ".." breaks the dot rules: a leading dot, or two dots.
bool breaksDotRules(std::string_view component) {
  return component.front() == '.' || std::count(component.begin(), component.end(), '.') > 1;
}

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

/// Adds one written component to `result`, an absolute path without its trailing "/".
void applyComponent(Text& result, std::string_view component, const Where& where) {
  if (component.empty() || component == ".") return;
  if (component == "..") {
    if (result.empty()) raiseRunFailure(Failure::BadFileName, where);
    result.resize(result.rfind('/'));
    return;
  }
  if (breaksDotRules(component)) raiseRunFailure(Failure::BadFileName, where);
  result += '/';
  result += component;
}

/// The current directory without empty components or a trailing "/"; empty for the root.
Text directoryPrefix(std::string_view currentDirectory) {
  Text prefix;
  forEachComponent(currentDirectory, isDirectorySeparator, [&prefix](std::string_view component) {
    if (!component.empty()) prefix.append("/").append(component);
  });
  return prefix;
}

}  // namespace

Text canonicalPath(std::string_view path, std::string_view currentDirectory, const Where& where) {
  if (startsWithDrive(path)) raiseRunFailure(Failure::DeviceUnavailable, where);
  if (std::any_of(path.begin(), path.end(), isForbidden))
    raiseRunFailure(Failure::BadFileName, where);

  const bool absolute = !path.empty() && isSeparator(path.front());
  Text result = absolute ? Text() : directoryPrefix(currentDirectory);
  forEachComponent(path, isSeparator,
                   [&](std::string_view component) { applyComponent(result, component, where); });
  if (result.empty()) result.push_back('/');
  if (result.size() > kMaxCanonicalLength) raiseRunFailure(Failure::BadFileName, where);
  return result;
}

}  // namespace molven
