#pragma once
// The run lock's file beside molven.cfg, found or made under one of its names (see
// own_file_names.h) and trusted only when this process's user made it (host/own_file.h), opened
// without following a link. Whatever else lies at a name never stands for molven's file: where the
// place keeps its first name, it is left for the caller to move aside; elsewhere it is passed over
// for the next name. A name that changes while it is looked at and opened (another run made or
// removed its file meanwhile) is never passed over: it is looked at again.

#include <functional>
#include <string>

#include "host/host.h"
#include "host/own_file.h"
#include "host/posix/descriptor.h"

namespace molven::host {

/// Where a file of molven's own is looked for: a directory and the file's names in it, the first
/// first (`name(0)` to `name(kAlternativeNames - 1)`).
struct OwnFilePlace {
  int directory = -1;
  std::function<std::string(int alternative)> name;
  /// Whether the file is made under the first name only, what lies there being moved aside first.
  bool keepsFirstName = false;
};

/// Opens the first file of molven's own among the names of `place` (an own file under any name is
/// taken before a new one is made), with `flags` and O_NOFOLLOW, O_NONBLOCK, O_NOCTTY and
/// O_CLOEXEC; with `make` and none found, makes one (mode 0600) under the first name that is free
/// (the first name, where the place keeps it). `chosen` gets the name used.
/// `SharingViolation` when a name changed between its look and its open or make: look again.
/// `NotFound` when none is found and none is to be made; `Unsafe` when every name holds something
/// else (the first, where the place keeps it: `chosen` is that name); else the refusal of the open
/// or the make.
Refusal openOwnFile(const OwnFilePlace& place, int flags, bool make, Descriptor& opened,
                    std::string& chosen);

}  // namespace molven::host
