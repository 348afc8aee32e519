#pragma once
// Looking at a name without opening it: its kind, owner, mode and what this process may do with
// it, and the names of users and groups as the system's own files give them. Nothing here opens,
// locks or tries the file looked at, so `molven --check` may explain a refusal by looking alone.

#include <string>
#include <vector>

#include "host/host.h"

namespace molven::host {

/// What looking at `path` tells (Host::lookAt).
PathFacts lookAtPath(const std::string& path);

/// The names the directory `path` holds (Host::namesIn).
Refusal namesInDirectory(const std::string& path, std::vector<std::string>& names);

/// The user name of this process's effective user (Host::userName).
std::string effectiveUserName();

}  // namespace molven::host
