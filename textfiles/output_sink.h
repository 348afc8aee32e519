#pragma once
// Where an output channel's bytes go, one sink for each channel: a replacement beside a disk file
// that its close commits, the disk file itself written in place at its close (where it cannot be
// replaced), or a file handed its bytes as they come (a device; at a terminal each byte as its
// code page 437 glyph). Destroyed before its close, a sink lets go of what it holds: a
// replacement is discarded and a file in place keeps what it held.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/file.h"

namespace molven {

/// The sink of one output channel.
class OutputSink {
 public:
  OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  virtual ~OutputSink() = default;

  /// Takes the `size` bytes of a flush: the host's refusal of their write.
  virtual host::Refusal put(const std::uint8_t* bytes, std::size_t size) = 0;
  /// Puts everything it took in place and closes its file: the refusal of the first step refused.
  virtual host::Refusal finish() = 0;
};

/// A sink that writes a replacement and commits it at the close.
std::unique_ptr<OutputSink> replacementSink(std::unique_ptr<host::Replacement> replacement);
/// A sink that keeps its bytes and, at the close, sets room aside for them (so that a full disk
/// leaves the old file whole), writes them over `file` and cuts it after them.
std::unique_ptr<OutputSink> inPlaceSink(std::unique_ptr<host::File> file);
/// A sink that writes its bytes to `file` as they come; with `asGlyphs`, each byte as its code
/// page 437 glyph (CR and LF stay line ends).
std::unique_ptr<OutputSink> fileSink(std::unique_ptr<host::File> file, bool asGlyphs);

}  // namespace molven
