#pragma once
// The files kept beside a board file, on POSIX: names in the directory of its real target,
// reached safely once and kept for the calls on the same file that follow.

#include <string>
#include <vector>

#include "host/host.h"
#include "host/posix/safe_path.h"

namespace molven::host::posix {

/// Notes where the open of `beside` found its file: the calls beside it that follow go to the
/// directory the open went through.
void noteOpened(const std::string& beside, RealTarget target);
/// See Host::placeBeside.
Refusal placeBeside(const std::string& beside, std::string& directory, std::string& name);
/// See Host::lookBeside.
Refusal lookBeside(const std::string& beside, const std::vector<std::string>& names,
                   std::vector<EntryFacts>& facts);
/// See Host::openBeside.
Refusal openBeside(const std::string& beside, const std::string& name, BesideOpen how, int& fd,
                   EntryFacts& opened);
/// See Host::removeBeside.
void removeBeside(const std::string& beside, const std::string& name);
/// See Host::moveAsideBeside.
Refusal moveAsideBeside(const std::string& beside, const std::string& name, std::string& setAside);
/// See Host::probeMoveAside.
Refusal probeMoveAside(const std::string& beside);

}  // namespace molven::host::posix
