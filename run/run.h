#pragma once
// What a run owns below the program's own data.

#include <chrono>
#include <memory>

#include "host/host.h"
#include "run/distrust.h"
#include "run/run_lock.h"
#include "textfiles/channels.h"
#include "textfiles/line_writer.h"

namespace molven {

/// Everything a run owns below the program's data: the host it runs on, its channels and its one
/// LineWriter. Making one is the start of the run: no channel is open yet, and it notes whether
/// standard input and output are terminals. `lockFile` says whether it may make its lock file.
struct Run {
  explicit Run(host::Host& runHost, LockFileUse lockFile = LockFileUse::Make);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  host::Host& host;
  ChannelTable channels;
  LineWriter writer;
  bool inputIsTerminal;
  bool outputIsTerminal;
  LockFileUse lockFileUse;                ///< whether the run lock's file may be made
  std::unique_ptr<host::File> boardLock;  ///< the run lock, while it is held
  Distrust distrust;         ///< why the configuration is not trusted, once that ends the run
  FileKey configurationKey;  ///< the configuration file its one open reached
};

/// How long a run waits for an earlier run on the same board to end before it gives up (70).
inline constexpr std::chrono::milliseconds kRunLockBound{10000};

/// Takes the run lock (see run_lock.h) of the board whose configuration, opened before, is
/// `path`, held until the run ends, so that a second run on the board waits for the first (up to
/// kRunLockBound, then 70, having touched nothing). Only the board's own user can hold it. A name
/// that no longer reaches a file, and takes no lock, fails as a missing configuration does (53).
void lockBoard(Run& run, const Text& path, const Where& where = Where::current());

/// Lets go of the run lock, when the run holds it.
void unlockBoard(Run& run);

}  // namespace molven
