#pragma once
// A host that lets a run do everything it would do and changes nothing: molven --check. It wraps
// the host of the process and hands it every operation that only looks (opening, reading, the
// identity of a file, the current directory, the terminal, the date), so every rule that host
// applies to a path applies here too. Opening an existing file for writing is handed on as well:
// the open alone changes no byte and no timestamp, and it is the one true test of the right to
// write. What would change something is never handed on: a write, a cut, a replacement (of a
// file or for a new one) and its commit, a positioned write, a zeroed range, a new file beside
// another, a move aside of one and a removal of one are answered here. Locks and leases are handed
// on: they change no byte, and a check then waits where a run would. The run lock is taken where
// one exists and never made; where no lock file exists, a check takes no lock, unless a run could
// make none either. The positioned writes and zeroed ranges of a disk file are kept here, over its
// bytes, for the reads of that file that follow: so a rewrite a killed run left unfinished, which
// the run completes before it counts, is counted as the run counts it. A replacement is allowed
// when the host says one could be made (`probeCreate`); the file it would have made then lives here
// only, as a sink that keeps none of its bytes, takes no more than the host says a new file there
// could (`roomBeside`), and holds as many of the process's file handles as the new file would: a
// check on a full disk, under a file-size limit or with too few file handles fails where a run
// would. The run's console trace is dropped. Changing the directory and taking the board owner's
// identity change the process, not a file: they are handed on, so the check is made as the run is.
// Of each file the run opens for reading and writing (a counter file it holds) the first and the
// last bytes it read are kept, for the check to tell how the counting rules read it.

#include <cstdint>
#include <map>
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
  std::map<std::string, EndsRead> takeEndsRead() {
    readings_.clear();
    return std::exchange(endsRead_, {});
  }

  Refusal openReadWrite(const std::string& path, Handle& handle) override;
  Transfer read(Handle handle, std::uint8_t* bytes, std::size_t size) override;
  Transfer write(Handle handle, const std::uint8_t* bytes, std::size_t size) override;
  bool isDeviceOrPipe(Handle handle) override;
  bool isRegularFile(Handle handle) override;
  Refusal close(Handle handle) override;
  Refusal createReplacement(Handle target, const std::string& path,
                            Replacement& replacement) override;
  Refusal commitReplacement(const Replacement& replacement) override;
  void discardReplacement(const Replacement& replacement) override;
  Refusal lockExclusive(Handle handle, std::chrono::milliseconds bound) override;
  Refusal holdExclusive(Handle handle) override;
  bool stillHeldExclusive(Handle handle) override;
  Refusal skipHole(Handle handle, std::uint64_t& skipped) override;
  FileSystem fileSystemOf(Handle handle) override;
  Refusal sizeOf(Handle handle, std::uint64_t& size) override;
  Transfer readAt(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                  std::size_t size) override;
  Transfer writeAt(Handle handle, std::uint64_t offset, const std::uint8_t* bytes,
                   std::size_t size) override;
  Refusal zeroRange(Handle handle, std::uint64_t offset, std::uint64_t length) override;
  Refusal truncateAt(Handle handle, std::uint64_t length) override;
  Refusal reserve(Handle handle, std::uint64_t length) override;
  Refusal sync(Handle handle) override;
  Refusal openBeside(const std::string& beside, const std::string& name, BesideOpen how,
                     Handle& handle, EntryFacts& opened) override;
  void removeBeside(const std::string& beside, const std::string& name) override;
  Refusal moveAsideBeside(const std::string& beside, const std::string& name,
                          std::string& setAside) override;
  std::optional<FileIdentity> identityOf(Handle handle) override;
  Refusal lockRun(const std::string& path, bool make, std::chrono::milliseconds bound,
                  Handle& handle) override;
  void writeConsole(std::string_view bytes) override;
  void pause(std::chrono::milliseconds length) override;
  void awaitKey() override;

 private:
  /// A range written to a disk file, kept over its bytes: `bytes`, or `length` zeros when empty.
  struct Written {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string bytes;
  };
  /// The ranges written to one open file, and the position of its reads from its start on.
  struct Overlay {
    std::vector<Written> ranges;
    std::uint64_t position = 0;
  };

  /// Puts the ranges written to `handle` over `size` bytes read at `offset`.
  void overlay(Handle handle, std::uint64_t offset, std::uint8_t* bytes, std::size_t size) const;
  /// A sink for a new file beside the real target of `path`, which takes as many bytes as the host
  /// says a new file there could (`roomBeside`) and holds `handles` of the process's file handles,
  /// as the file the run makes there does with what it keeps open for it.
  Refusal openSink(const std::string& path, int handles, Handle& handle);
  /// Takes a sink's bytes up to `end`: `DiskFull` past the room a new file there had.
  Refusal fillSink(Handle handle, std::uint64_t end);
  bool isSink(Handle handle) const { return sinks_.contains(handle); }

  /// What a sink took: the room it had, its length, and the handle it holds besides its own.
  struct Sink {
    std::uint64_t room = 0;
    std::uint64_t length = 0;
    Handle besides = -1;
  };

  std::map<Handle, Sink> sinks_;
  /// The ends of what is read through a handle opened for reading and writing, and how far.
  struct Reading {
    EndsRead* ends = nullptr;
    std::uint64_t position = 0;
  };

  /// Keeps the ends of `size` bytes just read through `handle`, where it is a Reading.
  void noteRead(Handle handle, const std::uint8_t* bytes, std::size_t size);

  std::map<Handle, Overlay> overlays_;
  std::map<Handle, Reading> readings_;
  std::map<std::string, EndsRead> endsRead_;
};

}  // namespace molven::host
