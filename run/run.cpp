#include "run/run.h"

#include "core/refusal_failure.h"
#include "paths/canonical_path.h"

namespace molven {

Run::Run(host::Host& runHost, LockFileUse lockFile)
    : host(runHost),
      channels(runHost),
      writer(channels, runHost),
      inputIsTerminal(runHost.isTerminal(host::Stream::Input)),
      outputIsTerminal(runHost.isTerminal(host::Stream::Output)),
      lockFileUse(lockFile) {}

Run::~Run() { unlockBoard(*this); }

void lockBoard(Run& run, const Text& path, const Where& where) {
  std::string directory;
  std::unique_ptr<host::File> lock;
  host::Refusal refusal = run.host.currentDirectory(directory);
  if (refusal == host::Refusal::None) {
    refusal = lockRun(run.host, canonicalPath(path, directory, where), run.lockFileUse,
                      kRunLockBound, lock);
  }
  // The configuration was opened: a name that reaches no file now (gone since, or no handle left
  // to reach it) takes no lock, and the run does not go on without one.
  if (refusal == host::Refusal::None && !lock) refusal = host::Refusal::NotFound;
  if (refusal != host::Refusal::None) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);  // a lock of the open
  }
  run.boardLock = std::move(lock);
}

void unlockBoard(Run& run) { run.boardLock.reset(); }

}  // namespace molven
