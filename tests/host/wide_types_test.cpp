// Every architecture's build reads files past 2 GiB and shows dates past 2038: a 32-bit one too
// has a 64-bit off_t and time_t, or this file does not compile.

#include <sys/types.h>

#include <ctime>

static_assert(sizeof(off_t) == 8, "a file offset must reach past 2 GiB");
static_assert(sizeof(time_t) == 8, "a time must reach past 2038");
