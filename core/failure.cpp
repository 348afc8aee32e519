/*
 * Raises a failure as a RunFailure exception and later turns that exception into report text. The
 * call site is first reduced to a Place, a hash of its source file's base name and its line, which
 * travels with the failure. failureReport reads both back, finding the message by number and
 * printing the place in hexadecimal.
 */
#include "core/failure.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/fnv1a.h"
#include "core/path_components.h"

namespace molven {
namespace {

// The size must equal the number of rows: a larger one would add zeroed entries, and
// failureText(0) would then return an empty text.
constexpr std::array<std::pair<Failure, std::string_view>, 26> kFailureMessageTable{{
    {Failure::OutOfData, "Out of DATA"},
    {Failure::IllegalFunctionCall, "Illegal function call"},
    {Failure::Overflow, "Overflow"},
    {Failure::OutOfMemory, "Out of memory"},
    {Failure::SubscriptOutOfRange, "Subscript out of range"},
    {Failure::TypeMismatch, "Type mismatch"},
    {Failure::OutOfStringSpace, "Out of string space"},
    {Failure::DeviceTimeout, "Device timeout"},
    {Failure::DeviceFault, "Device fault"},
    {Failure::OutOfPaper, "Out of paper"},
    {Failure::BadFileNameOrNumber, "Bad file name or number"},
    {Failure::FileNotFound, "File not found"},
    {Failure::BadFileMode, "Bad file mode"},
    {Failure::FileAlreadyOpen, "File already open"},
    {Failure::DeviceIOError, "Device I/O error"},
    {Failure::DiskFull, "Disk full"},
    {Failure::InputPastEndOfFile, "Input past end of file"},
    {Failure::BadFileName, "Bad file name"},
    {Failure::TooManyFiles, "Too many files"},
    {Failure::DeviceUnavailable, "Device unavailable"},
    {Failure::PermissionDenied, "Permission denied"},
    {Failure::DiskNotReady, "Disk not ready"},
    {Failure::DiskMediaError, "Disk-media error"},
    {Failure::PathFileAccessError, "Path/File access error"},
    {Failure::PathNotFound, "Path not found"},
    {Failure::Unprintable, "Unprintable error"},
}};

constexpr std::string_view kModuleField = "QX7     ";

// A 16-bit name for a source file: FNV-1a of its base name, folded.
std::uint16_t fileNumber(std::string_view path) {
  // Only the base name is hashed, so the number does not depend on the source directory; two files
  // with the same base name share one.
  path.remove_prefix(lastComponentStart(path));
  const auto hash = fnv1a<std::uint32_t>(path);
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

Place Place::of(const Where& where) {
  return Place{fileNumber(where.file_name()), static_cast<std::uint16_t>(where.line())};
}

const char* RunFailure::what() const noexcept { return "molven run failure"; }

void raiseRunFailure(Failure failure, const Where& where) {
  raiseRunFailure(failure, Place::of(where));
}

void raiseRunFailure(Failure failure, Place place) { throw RunFailure(failure, place); }

Text failureText(int number) {
  for (const auto& [entry, text] : kFailureMessageTable) {
    if (static_cast<int>(entry) == number) return Text(text);
  }
  // This recursion ends because the table has a row for 255; without that row it would never
  // return.
  return failureText(Failure::Unprintable);
}

Text placeText(Place place) {
  // Room for nine characters and the terminating null: segment 26 and offset 300 give 001A:012C.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", place.segment, place.offset);
  return text;
}

Text failureReport(const RunFailure& failure) {
  Text report = "\r\n" + failureText(failure.number());
  report += " in module ";
  report += kModuleField;
  report += " at address ";
  report += placeText(failure.place());
  report += "\r\n";
  return report;
}

}  // namespace molven
