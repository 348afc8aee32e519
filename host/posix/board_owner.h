#pragma once
// The trust of a board's configuration on POSIX: who owns it and who else may write it.

#include <string>

#include "host/host.h"

namespace molven::host {

/// See Host::takeOwnersIdentity.
Refusal takeOwnersIdentity(const std::string& path, Distrust& distrust);

/// See Host::checkOwnerAlone.
Refusal checkOwnerAlone(const std::string& path, Distrust& distrust);

}  // namespace molven::host
