#pragma once
// Failures end the run: they are raised by number, travel as one exception to the entry, and are
// reported there in a fixed form.

#include <cstdint>
#include <exception>

#include "textio/text.h"

namespace molven {

/// The failing place of a report: two 16-bit halves shown as "SSSS:OOOO". The first half names
/// the source file of the call site, the second its line.
struct Place {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  /// The place of a call site.
  static Place of(const Where& where);
  friend bool operator==(const Place&, const Place&) = default;
};

/// A failure that ends the run: its number (1 to 255) and the place of the failing call.
class RunFailure : public std::exception {
 public:
  RunFailure(int number, Place place) : number_(number), place_(place) {}
  int number() const { return number_; }
  Place place() const { return place_; }
  const char* what() const noexcept override;

 private:
  int number_;
  Place place_;
};

/// Ends the run with failure `number`, raised for the operation called at `where`.
[[noreturn]] void raiseRunFailure(int number, const Where& where);
[[noreturn]] void raiseRunFailure(int number, Place place);

/// The fixed text of a failure number; a number without one reads as "Unprintable error".
Text failureText(int number);

/// The bytes of one report line pair: CR LF, the text, " in module QX7      at address ",
/// the place, CR LF.
Text failureReport(const RunFailure& failure);

/// The report of a failure before the run's first step (no number, no place): CR LF, text, CR LF.
Text startupFailureReport(const Text& text);

}  // namespace molven
