#include "run/configuration_trust.h"

#include "core/refusal_failure.h"
#include "paths/canonical_path.h"

namespace molven {

void trustConfiguration(Run& run, const Text& path, const Where& where) {
  std::string directory;
  host::Refusal refusal = run.host.currentDirectory(directory);
  if (refusal != host::Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  }
  const Text name = canonicalPath(path, directory, where);
  refusal = run.host.takeOwnersIdentity(name, run.distrust);
  if (refusal == host::Refusal::None) refusal = run.host.checkOwnerAlone(name, run.distrust);
  if (refusal != host::Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);  // part of its open
  }
}

}  // namespace molven
