#pragma once
// A host that lets a run do everything it would do and changes nothing: molven --check. It wraps
// the host of the process and hands it every operation that only looks (opening, reading, the
// identity of a file, the current directory, the terminal, the date), so every rule that host
// applies to a path applies here too. Opening an existing file for writing is handed on as well:
// the open alone changes no byte and no timestamp, and it is the one true test of the right to
// write. What would change something is never handed on: a write, a cut, a replacement (of a
// file or for a new one) and its commit, a positioned write, a zeroed range, a new file beside
// another, a move aside of one and a removal of one are answered here. Locks and leases are handed
// on: they change no byte, and a check then waits where a run would. A change of a file's mode is
// answered here. The positioned writes and zeroed ranges of a disk file are kept here, over its
// bytes, for the reads of that file that follow: so a rewrite a killed run left unfinished, which
// the run completes before it counts, is counted as the run counts it. A replacement is allowed
// when the host says one could be made (`Directory::probeCreate`); the file it would have made then
// lives here only, as a sink that keeps none of its bytes, takes no more than the host says a new
// file there could (`Directory::room`), and holds as many of the process's file handles as the new
// file would: a check on a full disk, under a file-size limit or with too few file handles fails
// where a run would. The run's console trace is dropped. Changing the directory and taking the
// board owner's identity change the process, not a file: they are handed on, so the check is made
// as the run is.
// Of each file the run opens for reading and writing (a counter file it holds) the first and the
// last bytes it read are kept, for the check to tell how the counting rules read it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/forwarding_host.h"

namespace molven::host {

class DryRunHost final : public ForwardingHost {
 public:
  /// How many bytes of each end of a file `EndsRead` keeps.
  static constexpr std::size_t kEndLength = 256;
  /// The first and the last bytes the run read of a file, up to kEndLength each.
  struct EndsRead {
    std::string head;
    std::string tail;
    std::uint64_t tailOffset = 0;  ///< where in the file `tail` starts
  };

  /// Wraps `real`, and asks it to keep the access time of what it reads.
  explicit DryRunHost(Host& real);

  /// What the run read of each file it opened for reading and writing (its counter files), by
  /// the name it opened, as its reads went: the ends of the bytes it read, holes skipped included.
  /// Given up to the caller once the run has closed them; nothing is kept of them after.
  std::map<std::string, EndsRead> takeEndsRead();

  using Host::open;
  Refusal open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file,
               std::unique_ptr<Directory>* through) override;
  Refusal openStream(Stream stream, std::unique_ptr<File>& file) override;
  Refusal openReadWalked(const std::string& path, std::unique_ptr<File>& file,
                         PathWalk& walk) override;
  Refusal directoryBeside(const std::string& path, std::unique_ptr<Directory>& directory) override;
  void writeConsole(std::string_view bytes) override;
  void pause(std::chrono::milliseconds length) override;
  void awaitKey() override;

 private:
  /// `refusal`, and where it is none, `directory` wrapped so that nothing in it is changed.
  Refusal keptHere(Refusal refusal, std::unique_ptr<Directory>& directory);

  std::map<std::string, EndsRead> endsRead_;
};

}  // namespace molven::host
