/*
 * Sets a run up on its host and keeps at most one lock handle for it. lockBoard stores the handle
 * in the run, and unlockBoard, which the destructor also calls, closes it; a negative handle means
 * that none is held.
 */
#include "textio/run.h"

#include "textio/canonical_path.h"
#include "textio/refusal_failure.h"

namespace molven {

Run::Run(host::Host& runHost)
    : host(runHost),
      channels(runHost),
      writer(channels, runHost),
      inputIsTerminal(runHost.isTerminal(host::Stream::Input)),
      outputIsTerminal(runHost.isTerminal(host::Stream::Output)) {}

Run::~Run() { unlockBoard(*this); }

void lockBoard(Run& run, const Text& path, const Where& where) {
  std::string directory;
  host::Handle handle = -1;
  // A refused directory or open returns with no lock and no failure.
  if (run.host.currentDirectory(directory) != host::Refusal::None ||
      run.host.openRead(canonicalPath(path, directory, where), handle) != host::Refusal::None) {
    return;
  }
  const host::Refusal refusal = run.host.lockExclusive(handle, kRunLockBound);
  // Unsupported passes: the handle is then kept without a lock.
  if (refusal != host::Refusal::None && refusal != host::Refusal::Unsupported) {
    run.host.close(handle);
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);  // a lock of the open
  }
  run.boardLock = handle;
}

void unlockBoard(Run& run) {
  if (run.boardLock < 0) return;
  run.host.close(run.boardLock);
  run.boardLock = -1;
}

}  // namespace molven
