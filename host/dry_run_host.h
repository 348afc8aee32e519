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
// only, as a sink that takes every byte and keeps none. The run's console trace is dropped.
// Changing the directory and taking the board owner's identity change the process, not a file: they
// are handed on, so the check is made as the run is.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/forwarding_host.h"

namespace molven::host {

class DryRunHost final : public ForwardingHost {
 public:
  /// Wraps `real`, and asks it to keep the access time of what it reads.
  explicit DryRunHost(Host& real);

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
  Refusal holdExclusive(Handle handle, std::chrono::milliseconds bound) override;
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
  Handle openSink();
  bool isSink(Handle handle) const { return handle <= kFirstSink; }

  static constexpr Handle kFirstSink = -2;  ///< sinks count down from here: never a real handle
  std::map<Handle, Overlay> overlays_;
  Handle nextSink_ = kFirstSink;
};

}  // namespace molven::host
