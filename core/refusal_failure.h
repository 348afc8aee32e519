#pragma once
// What a host refusal means to the run. Every host operation that can be refused is one of a
// few steps, and a refusal becomes the failure its row and the step's column name:
//
//   refusal             open for input   open for output  create           transfer
//   NotFound            FileNotFound     TooManyFiles     FileNotFound     PathFileAccessError
//   PathNotFound        PathNotFound     PathNotFound     PathNotFound     PathFileAccessError
//   AccessDenied        PathFileAccessError in every step
//   Unsafe              PathFileAccessError in every step
//   WriteProtected      PermissionDenied in every step
//   SharingViolation    PermissionDenied in every step
//   DeviceError         DeviceIOError in every step
//   DeviceUnavailable   DeviceUnavailable in every step
//   DiskFull            FileNotFound     TooManyFiles     TooManyFiles     DiskFull
//   NoFreeHandle, DirectoryFull, Unsupported, Other (and None, which is no refusal at all):
//                       FileNotFound     TooManyFiles     TooManyFiles     PathFileAccessError
//
// A new host operation picks the step it is (a lock or a check made while opening is part of
// the open; a read, write, flush, close or commit is a transfer); a new kind of refusal adds its
// row to `failureFor`, which the compiler keeps complete.
//
// Transfers on a device are the channel's own rule: whatever the refusal, DeviceIOError.

#include "core/failure.h"
#include "core/refusal.h"

namespace molven {

/// The step of a host operation that met a refusal.
enum class HostStep { OpenInput, OpenOutput, Create, Transfer };

/// The failure a host refusal at `step` ends the run with (the table above).
Failure failureFor(Refusal refusal, HostStep step);

}  // namespace molven
