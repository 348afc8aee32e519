/*
 * Finds the failure for a refused host operation in two lookups: rowOf turns the refusal into a
 * row of four failures, and failureFor takes the one for the step. No state is kept between calls.
 * A DiskFull refusal, for example, gives TooManyFiles (67) at Create but DiskFull (61) at
 * Transfer.
 */
#include "core/refusal_failure.h"

namespace molven {
namespace {

/// One row of the table: the failure at each step.
struct StepFailures {
  // Rows are filled by position and the four fields share one type, so reordering them would move
  // failures to other steps without a compile error.
  Failure openInput;
  Failure openOutput;
  Failure create;
  Failure transfer;
};

constexpr StepFailures everyStep(Failure failure) { return {failure, failure, failure, failure}; }

// No default: a refusal added to the host without its row here does not compile.
constexpr StepFailures rowOf(Refusal refusal) {
  using enum Failure;
  switch (refusal) {
    case Refusal::NotFound: return {FileNotFound, TooManyFiles, FileNotFound, PathFileAccessError};
    case Refusal::PathNotFound:
      return {PathNotFound, PathNotFound, PathNotFound, PathFileAccessError};
    case Refusal::AccessDenied: return everyStep(PathFileAccessError);
    case Refusal::WriteProtected:
    case Refusal::SharingViolation: return everyStep(PermissionDenied);
    case Refusal::DeviceError: return everyStep(DeviceIOError);
    case Refusal::DeviceUnavailable: return everyStep(DeviceUnavailable);
    case Refusal::Unsafe: return everyStep(PathFileAccessError);
    case Refusal::DiskFull: return {FileNotFound, TooManyFiles, TooManyFiles, DiskFull};
    case Refusal::None:
    case Refusal::Unsupported:
    case Refusal::NoFreeHandle:
    case Refusal::DirectoryFull:
    case Refusal::Other: break;
  }
  // The refusals that break out of the switch all end up with this row.
  return {FileNotFound, TooManyFiles, TooManyFiles, PathFileAccessError};
}

}  // namespace

Failure failureFor(Refusal refusal, HostStep step) {
  const StepFailures row = rowOf(refusal);
  switch (step) {
    case HostStep::OpenInput: return row.openInput;
    case HostStep::OpenOutput: return row.openOutput;
    case HostStep::Create: return row.create;
    case HostStep::Transfer: return row.transfer;
  }
  return row.transfer;
}

}  // namespace molven
