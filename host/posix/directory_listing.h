#pragma once
// The names a directory holds, read from it in a few large reads: one look for many names.

#include <functional>
#include <string_view>

namespace molven::host {

/// Calls `each` with every name of `directory` (an open descriptor, also one for path operations
/// only), "." and ".." among them. With `mostReads` above 0, gives up once that many reads have
/// brought names and more may follow. False when the directory could not be read whole: it may
/// not be listed (no read permission), a read failed, or `mostReads` was reached; `each` may
/// have been called for some of its names then.
bool listDirectory(int directory, const std::function<void(const char* name)>& each,
                   int mostReads = 0);

}  // namespace molven::host
