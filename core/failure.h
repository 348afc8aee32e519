#pragma once
// Failures end the run: they are raised by name, travel as one exception to the entry, and are
// reported there in a fixed form. A failure's number is the run's exit status.

#include <cstdint>
#include <exception>
#include <source_location>
#include <string_view>

#include "core/values.h"

namespace molven {

/// Where a failing operation was called from; operations that can fail take it as their last,
/// defaulted argument so that a failure report names the caller's place.
using Where = std::source_location;

/// The failures a run can end with. Each value is the failure's number, and each has its fixed
/// text (`failureText`); a number outside this list reads as "Unprintable error".
enum class Failure : std::uint8_t {
  OutOfData = 4,
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  TypeMismatch = 13,
  OutOfStringSpace = 14,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIOError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
  Unprintable = 255,
};

/// The failing place of a report: two 16-bit halves shown as "SSSS:OOOO". The first half names
/// the source file of the call site (a hash of its base name), the second its line;
/// scripts/decode-address turns the pair back into the file and line.
struct Place {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  /// The place of a call site.
  static Place of(const Where& where);
  friend bool operator==(const Place&, const Place&) = default;
};

/// A failure that ends the run and the place of the failing call.
class RunFailure : public std::exception {
 public:
  RunFailure(Failure failure, Place place) : failure_(failure), place_(place) {}
  Failure failure() const { return failure_; }
  /// The failure's number (1 to 255): the run's exit status.
  int number() const { return static_cast<int>(failure_); }
  Place place() const { return place_; }
  const char* what() const noexcept override;

 private:
  Failure failure_;
  Place place_;
};

/// Ends the run with `failure`, raised for the operation called at `where`.
[[noreturn]] void raiseRunFailure(Failure failure, const Where& where);
[[noreturn]] void raiseRunFailure(Failure failure, Place place);

/// The fixed text of a failure number; a number without one reads as "Unprintable error".
Text failureText(int number);
inline Text failureText(Failure failure) { return failureText(static_cast<int>(failure)); }

/// A place as a report shows it: four uppercase hexadecimal digits, ":", four more.
Text placeText(Place place);

/// The bytes of one report line pair: CR LF, the text, " in module QX7      at address ",
/// the place, CR LF.
Text failureReport(const RunFailure& failure);

/// The report of a molven that finds no memory outside a run, before it can start one among
/// them (no number, no place), written as it stands, with no allocation.
inline constexpr std::string_view kStartupOutOfMemoryReport = "\r\nOut of memory\r\n";

}  // namespace molven
