#pragma once
// Taking another user's identity for good on POSIX.

#include <sys/types.h>

#include "host/host.h"

namespace molven::host {

/// See Host::becomeUser.
IdentitySwitch becomeUser(uid_t uid, Refusal& refusal);

}  // namespace molven::host
