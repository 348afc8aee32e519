#pragma once
// What molven-view asks of the system it runs on: its standard streams, whether its output is a
// terminal, and the files it reads. On Windows every byte passes unchanged as on POSIX (no CR
// added or dropped, no stop at 0x1A), a name is opened in its "\\?\" form (no device name, no
// trailing dot or space rewritten by the system, no length limit), and a console shows UTF-8
// and the terminal's control sequences.

#include <cstddef>
#include <string>
#include <string_view>

namespace molven::view {

/// The bytes that separate the components of a path on this system.
#if defined(_WIN32)
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

/// Makes standard input, output and error pass their bytes unchanged and, where standard output
/// is a console, shows UTF-8 there with the terminal's control sequences until the program ends.
void prepareStandardStreams();

/// Whether standard output is a terminal (on Windows a console, not the NUL device).
bool outputIsTerminal();

/// Opens the file `path` (UTF-8) for reading: its descriptor, or -1 with errno set.
int openForReading(const std::string& path);

/// Reads up to `size` bytes of the open file `fd` into `bytes`: the count, 0 at the end of the
/// file, -1 with errno set.
long long readSome(int fd, char* bytes, std::size_t size);

/// Closes the open file `fd`.
void closeFile(int fd);

}  // namespace molven::view
