/*
 * Gives the local time and its UTC offset, taken from a moment the environment fixes or else from
 * the system clock.
 */
#include "host/posix/posix_clock.h"

#include <stdlib.h>
#include <time.h>

#include <cstring>

namespace molven::host {
namespace {

// The moment the environment fixes, or the system's clock.
time_t theMoment() {
  const char* fixed = ::secure_getenv(kRunTimeVariable);
  // Eighteen digits stay below 10^18, so strtoll cannot overflow; a longer value falls back to the
  // clock.
  if (fixed == nullptr || *fixed == '\0' || std::strlen(fixed) > 18 ||
      std::strspn(fixed, "0123456789") != std::strlen(fixed)) {
    return ::time(nullptr);
  }
  return static_cast<time_t>(std::strtoll(fixed, nullptr, 10));
}

}  // namespace

LocalTime localTimeNow() {
  const time_t moment = theMoment();
  struct tm local {};
  ::localtime_r(&moment, &local);
  // tm_gmtoff is in seconds, so 19800 gives 330 minutes.
  return LocalTime{Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour,
                   local.tm_min, local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
}

}  // namespace molven::host
