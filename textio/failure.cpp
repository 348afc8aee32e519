/*
 * Turns a failure number and call site into an exception, and later into report text. Both raise
 * overloads end in one throw, the call-site one first packing file and line into a Place. The
 * report functions only build text; writing it is left to the caller.
 */
#include "textio/failure.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace molven {
namespace {

// Entry 255 must stay: failureText falls back to it for unlisted numbers and would recurse without
// end if it were gone.
constexpr std::array<std::pair<int, std::string_view>, 26> kFailureMessageTable{{
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
}};

constexpr std::string_view kModuleField = "QX7     ";

// A 16-bit name for a source file: FNV-1a of its base name, folded.
std::uint16_t fileNumber(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    // The cast keeps a byte above 0x7F from sign-extending into the upper hash bits where char is
    // signed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // Folding 0x12345678 gives 0x5678 ^ 0x1234 = 0x444C; two files can share a number.
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

Place Place::of(const Where& where) {
  // Lines past 65535 wrap, so 65537 is stored as 1.
  return Place{fileNumber(where.file_name()), static_cast<std::uint16_t>(where.line())};
}

const char* RunFailure::what() const noexcept { return "molven run failure"; }

void raiseRunFailure(int number, const Where& where) { raiseRunFailure(number, Place::of(where)); }

void raiseRunFailure(int number, Place place) { throw RunFailure(number, place); }

Text failureText(int number) {
  for (const auto& [entry, text] : kFailureMessageTable) {
    if (entry == number) return Text(text);
  }
  return failureText(255);
}

Text failureReport(const RunFailure& failure) {
  // Four hex digits, a colon, four more and the NUL fill exactly ten bytes.
  char place[10];
  std::snprintf(place, sizeof place, "%04X:%04X", failure.place().segment,
                failure.place().offset);
  Text report = "\r\n" + failureText(failure.number());
  report += " in module ";
  report += kModuleField;
  report += " at address ";
  report += place;
  report += "\r\n";
  return report;
}

Text startupFailureReport(const Text& text) { return "\r\n" + text + "\r\n"; }

}  // namespace molven
