/*
 * Makes the configuration's name absolute, has the host take the board owner's identity and check
 * who may change the file, and words the finding when one of these is refused. The host calls
 * leave their finding in run.distrust, the kind of value distrustText turns into a sentence.
 */
#include "app/configuration_trust.h"

#include "textio/canonical_path.h"
#include "textio/refusal_failure.h"

namespace molven {

void trustConfiguration(Run& run, const Text& path, const Where& where) {
  std::string directory;
  host::Refusal refusal = run.host.currentDirectory(directory);
  if (refusal != host::Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  }
  const Text name = canonicalPath(path, directory, where);
  refusal = run.host.takeOwnersIdentity(name, run.distrust);
  // Checked only after the switch succeeded, so a refused switch keeps its own finding in
  // run.distrust.
  if (refusal == host::Refusal::None) refusal = run.host.checkOwnerAlone(name, run.distrust);
  if (refusal != host::Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);  // part of its open
  }
}

// "It" in these sentences is molven, so they need a text before them that names it. OwnedByAnother
// with path /srv/bbs, user 1002 and runAs 1001 ends in: "/srv/bbs" belongs to user 1002, neither
// root nor user 1001 who runs the board.
std::string distrustText(const host::Distrust& distrust) {
  using Reason = host::Distrust::Reason;
  const std::string user = "user " + std::to_string(distrust.user);
  const std::string path = "\"" + distrust.path + "\"";
  switch (distrust.reason) {
    case Reason::None: break;
    case Reason::OwnerUnknown:
      return "The board's owner, " + user + ", has no entry in the user database.";
    case Reason::IdentityRefused:
      return "The system refused to let it take the identity of the board's owner, " + user + ".";
    case Reason::RootKept:
      return "It could take root back after taking the identity of the board's owner, " + user +
             ".";
    case Reason::OwnedByAnother:
      return "It does not trust molven.cfg: " + path + " belongs to " + user +
             ", neither root nor user " + std::to_string(distrust.runAs) + " who runs the board.";
    case Reason::WritableByOthers:
      return "It does not trust molven.cfg: users other than its owner may write " + path + ".";
    case Reason::UnsafeStep:
      return "It does not trust molven.cfg: its way leads from " + path + ", of " + user +
             ", into a file, directory or link of another user.";
  }
  return {};
}

}  // namespace molven
