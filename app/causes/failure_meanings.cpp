/*
 * Holds one fixed sentence for each failure number, the general answer given when no specific
 * cause is found on the board. The rows sit in a compile-time table that readers index by failure
 * number, so a row's place matters as much as its text. They carry a failure and a text but no
 * search function, which leaves the work of looking at the board to rows such as those for refused
 * rights or a held run lock. Some facts appear in both kinds of row, for example the 10 seconds a
 * run waits for a lock, and have to be changed together.
 */
#include "app/causes/failure_meanings.h"

namespace molven {
namespace {

using enum Failure;

// clang-format off
constexpr std::array kMeaningsByNumber = {
    CauseRow{OutOfData, "Reading past the end of a program's built-in data; molven reads none, "
             "so a run never raises it."},
    CauseRow{IllegalFunctionCall, "A value outside what an operation takes: a field of molven.cfg "
             "or of a counter file over 32,766 bytes, or a door name over 27 bytes, which a "
             "bulletin row cannot take."},
    CauseRow{Overflow, "A number too large: one in a counter file too large for a count, a door "
             "count outside -32768 to 32767, or a sum beyond the range of a count."},
    CauseRow{OutOfMemory, "No memory for a buffer or the door table. Free memory, or raise the "
             "service's memory limit (MemoryMax=)."},
    CauseRow{SubscriptOutOfRange, "The door count is below 0 or above 16383, or molven.cfg lists "
             "more doors than its door count (line 4) says; often a field shifted by a comma, a "
             "byte-order mark or lost line ends."},
    CauseRow{TypeMismatch, "A number with a % or & type character that does not fit it: the door "
             "count on line 4, or a line of a counter file."},
    CauseRow{OutOfStringSpace, "No memory for a text. Free memory."},
    CauseRow{DeviceTimeout, "An MS-DOS critical error with no counterpart here; a run on Linux "
             "never raises it."},
    CauseRow{DeviceFault, "An MS-DOS critical error with no counterpart here; a run on Linux never "
             "raises it."},
    CauseRow{OutOfPaper, "An MS-DOS critical error with no counterpart here; a run on Linux never "
             "raises it."},
    CauseRow{BadFileNameOrNumber, "An empty path: the door count (line 4) is above the doors "
             "listed, or a bulletin's line is empty; or a door past 255."},
    CauseRow{FileNotFound, "A file the run reads does not exist: molven.cfg in the board's "
             "directory, or a counter file (a run makes none)."},
    CauseRow{BadFileMode, "The history file (--history) holds something other than molven's door "
             "history, which a run never writes to; nothing else on Linux raises it."},
    CauseRow{FileAlreadyOpen, "Two of the run's files are one file: one counter file for two "
             "doors, a counter file or a bulletin that is molven.cfg or a counter file, or both "
             "bulletins naming one file. Give each its own file."},
    CauseRow{DeviceIOError, "An input/output error of the disk or a device. Look at the system's "
             "log for the disk (journalctl -k)."},
    CauseRow{DiskFull, "No room, or past the file-size limit, for a rewritten file or a bulletin. "
             "Free space there (df shows it)."},
    CauseRow{InputPastEndOfFile, "molven.cfg ends in the middle of its fields: fewer than four "
             "fields, a door name with no path (often from lines with LF alone, as a Unix editor "
             "writes them), or an empty or blank last line; or a counter file whose last line is "
             "only spaces, with no line end."},
    CauseRow{BadFileName, "A path that breaks the name rules of molven.cfg: a character such as + "
             "or ;, or a name part too long. Rename the file and its line."},
    CauseRow{TooManyFiles, "No file handle left (the limit ulimit -n shows), or the directory "
             "takes no new entry. Raise the limit, or make room in the directory."},
    CauseRow{DeviceUnavailable, "A drive letter, or a device that does not exist here (COM1:, "
             "LPT1:, PIPE:), a FIFO that nothing reads named as a bulletin, or a socket named as "
             "a counter file. Name a file instead."},
    CauseRow{PermissionDenied, "A file is held or cannot be written: an earlier run of the board "
             "still held it after 10 seconds (its run lock, .molven.cfg.molven-lock), a file is "
             "locked or busy, or the file is on a read-only file system. Let the other run end, "
             "or find what holds the file (fuser FILE)."},
    CauseRow{DiskNotReady, "An MS-DOS critical error with no counterpart here; a run on Linux "
             "never raises it."},
    CauseRow{DiskMediaError, "An MS-DOS critical error with no counterpart here; a run on Linux "
             "never raises it."},
    CauseRow{PathFileAccessError, "molven may not do what it needs with a file, or will not "
             "trust it: molven.cfg or a directory on its real path (from /, links followed) "
             "belongs to a user other than root and the one who runs the board, or others may "
             "write it (sticky directories excepted); the board's owner has no entry in the user "
             "database, or the switch to its identity could take root back; the run's user may "
             "not read, write or reach a counter file or a bulletin, or a link leads into another "
             "user's files; or a counter file is a FIFO or a device."},
    CauseRow{PathNotFound, "A directory of a path does not exist, or the current directory was "
             "removed. Make it with mkdir -p."},
    CauseRow{Unprintable, "The text of any number without one of its own; a run never ends with "
             "it."},
};
// clang-format on
static_assert(kMeaningsByNumber.size() == kFailureKinds);

}  // namespace

// Gives the private table a name other files can link to: a const at namespace scope is local to
// its file unless an earlier declaration says extern, and the header's does. Both sides must have
// the same length, because the table's size is deduced from its rows: with 25 or 27 of them the
// static_assert above fails, as would this copy. Neither check looks at the order, so two swapped
// rows would still compile and each would describe the other's failure. A new failure therefore
// needs its row at its own number and a higher kFailureKinds.
const std::array<CauseRow, kFailureKinds> kFailureMeanings = kMeaningsByNumber;

}  // namespace molven
