#pragma once
// Why a run does not trust its board's configuration or take its owner's identity: what the run
// found, kept for the failure report's explanation.

#include <cstdint>
#include <string>

namespace molven {

/// Why a board's configuration is not trusted by the run, for the sysop to put right.
struct Distrust {
  enum class Reason {
    None,
    OwnerUnknown,      ///< the board's owner `user` has no entry in the user database
    IdentityRefused,   ///< the system refused a step of taking the identity of `user`
    RootKept,          ///< after taking the identity of `user`, root could be taken back
    OwnedByAnother,    ///< `path` belongs to `user`, neither root nor the user the run is made as
    WritableByOthers,  ///< `path` may be written by users other than its owner
    UnsafeStep,        ///< the way from `path`, of `user`, leads into another user's file
  };
  Reason reason = Reason::None;
  std::string path;         ///< the file, directory or link concerned
  std::uint32_t user = 0;   ///< the user concerned
  std::uint32_t runAs = 0;  ///< the user the run is made as
};

}  // namespace molven
