#pragma once
// Which file at a name molven keeps for a file of its own (a journal, the run lock) it takes for
// one: a regular file of one name (no hard link) that the user it runs as owns, never reached
// through a link. Whatever else lies there -- another user's file, a link, a directory, a FIFO, a
// hard link -- never stands for molven's file.

#include <cstdint>

#include "host/directory.h"

namespace molven {

/// Whether `facts` tell of a file that a process of user `user` may take as one of its own.
inline bool isOwnFile(const host::EntryFacts& facts, std::uint32_t user) {
  return facts.exists && facts.isRegularFile && facts.links == 1 && facts.owner == user;
}

}  // namespace molven
