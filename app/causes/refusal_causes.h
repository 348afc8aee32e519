#pragma once
// The causes of the host's refusals at the board's files: a missing file or directory, rights
// refused on the way, a read-only mount, an entry that is no file.

#include "app/causes/cause_row.h"

namespace molven {

/// FileNotFound: a molven.cfg by another name, such as MOLVEN.CFG from a DOS board.
extern const CauseRow kConfigurationNearName;
/// FileNotFound: no molven.cfg where molven runs.
extern const CauseRow kMissingConfiguration;
/// DeviceUnavailable: a socket as a counter file, or a FIFO as a bulletin.
extern const CauseRow kNotAFileAsDeviceUnavailable;
/// PermissionDenied: a file on a read-only mount.
extern const CauseRow kReadOnlyMount;
/// PathFileAccessError: a counter file that is a FIFO or a device.
extern const CauseRow kNotAFileAsPathFileAccessError;
/// PathFileAccessError: a file or a directory on its way that the run's user may not read, write or
/// enter.
extern const CauseRow kRefusedRights;
/// PathNotFound: a directory named with a typo, or in another case, beside the one meant.
extern const CauseRow kDirectoryNearName;
/// PathNotFound: a missing directory, with no name near it.
extern const CauseRow kMissingPart;

}  // namespace molven
