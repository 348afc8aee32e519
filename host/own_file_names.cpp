#include "host/own_file_names.h"

#include <cstdint>
#include <string>

#include "core/fnv1a.h"

namespace molven::host {
namespace {

/// The longest name a directory entry takes: 255 bytes on a POSIX file system (its NAME_MAX), 255
/// UTF-16 units on NTFS, where each byte of a code page 437 name is one unit.
constexpr std::size_t kLongestName = 255;
/// The longest part of a target's name that a name of molven's own keeps when the whole name
/// would not fit.
constexpr std::size_t kLongestNamePart = 200;
constexpr std::string_view kJournalEnd = ".molven-journal";
constexpr std::string_view kRunLockEnd = ".molven-lock";
constexpr std::string_view kSetAsideEnd = ".molven-set-aside-";

/// `number` as 16 lower-case hexadecimal digits.
std::string hexOf(std::uint64_t number) {
  std::string digits(16, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, number >>= 4) {
    *digit = "0123456789abcdef"[number & 0xf];
  }
  return digits;
}

/// ".NAME" followed by `end` and, for an alternative, "-" and its number; a name too long for
/// that keeps the first 200 bytes of NAME and a hash of the whole.
std::string ownName(std::string_view targetName, std::string_view end, int alternative) {
  const std::string tail =
      std::string(end) + (alternative == 0 ? "" : "-" + std::to_string(alternative));
  if (1 + targetName.size() + tail.size() <= kLongestName)
    return "." + std::string(targetName) + tail;
  return "." + std::string(targetName.substr(0, kLongestNamePart)) + "." +
         hexOf(fnv1a<std::uint64_t>(targetName)) + tail;
}

}  // namespace

std::string replacementPrefix(std::string_view targetName) {
  return "." + std::string(targetName.substr(0, kLongestNamePart)) + ".molven-";
}

std::string setAsidePrefix(std::string_view takenName) {
  const std::size_t kept = takenName.size() + kSetAsideEnd.size() + 6 <= kLongestName
                               ? takenName.size()
                               : kLongestNamePart;
  return std::string(takenName.substr(0, kept)) + std::string(kSetAsideEnd);
}

std::string journalName(std::string_view targetName, int alternative) {
  return ownName(targetName, kJournalEnd, alternative);
}

std::string runLockName(std::string_view targetName, int alternative) {
  return ownName(targetName, kRunLockEnd, alternative);
}

}  // namespace molven::host
