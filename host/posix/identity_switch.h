#pragma once
// Taking another user's identity for good on POSIX.

#include <sys/types.h>

#include "host/host.h"
#include "host/posix/safe_path.h"

namespace molven::host {

/// See Host::becomeUser; what root walked to (`walked`) is walked to anew as the user.
IdentitySwitch becomeUser(uid_t uid, Refusal& refusal, WalkedDirectories& walked);

}  // namespace molven::host
