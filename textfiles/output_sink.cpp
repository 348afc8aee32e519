/*
 * Three ways to turn flushed bytes into a file's contents behind one interface: put takes each
 * flush, and finish completes the output. Each sink owns its host object, moved in through the
 * factory functions at the end, so destroying the sink releases it. Failures come back as Refusal
 * values. A None from put promises less for the in-place sink, which has only gathered the bytes
 * by then.
 */
#include "textfiles/output_sink.h"

#include <string>
#include <string_view>
#include <utility>

#include "textfiles/code_page_437.h"

namespace molven {
namespace {

using host::Refusal;

class ReplacementSink final : public OutputSink {
 public:
  explicit ReplacementSink(std::unique_ptr<host::Replacement> replacement)
      : replacement_(std::move(replacement)) {}
  Refusal put(const std::uint8_t* bytes, std::size_t size) override {
    return replacement_->write(bytes, size).refusal;
  }
  Refusal finish() override { return replacement_->commit(); }

 private:
  std::unique_ptr<host::Replacement> replacement_;
};

class InPlaceSink final : public OutputSink {
 public:
  explicit InPlaceSink(std::unique_ptr<host::File> file) : file_(std::move(file)) {}
  Refusal put(const std::uint8_t* bytes, std::size_t size) override {
    // Only memory changes here, so the whole output is held until finish, and a refusal by the
    // disk first shows there.
    gathered_.append(reinterpret_cast<const char*>(bytes), size);
    return Refusal::None;
  }
  // The room is set aside and the file-size limit checked before a byte changes, so a full disk
  // leaves the old bulletin whole; only then is it overwritten and cut to the new length.
  Refusal finish() override {
    if (const Refusal refusal = file_->reserve(gathered_.size()); refusal != Refusal::None) {
      return refusal;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(gathered_.data());
    if (const Refusal refusal = file_->writeAt(0, bytes, gathered_.size()).refusal;
        refusal != Refusal::None) {
      return refusal;
    }
    // Needed when the new contents are shorter: with 300 old bytes and 120 new ones, the write
    // covers offsets 0 to 119 and the cut drops the 180 left over.
    if (const Refusal refusal = file_->cut(gathered_.size()); refusal != Refusal::None) {
      return refusal;
    }
    return file_->close();
  }

 private:
  std::unique_ptr<host::File> file_;
  std::string gathered_;  ///< the bytes written so far
};

class FileSink final : public OutputSink {
 public:
  FileSink(std::unique_ptr<host::File> file, bool asGlyphs)
      : file_(std::move(file)), asGlyphs_(asGlyphs) {}
  Refusal put(const std::uint8_t* bytes, std::size_t size) override {
    if (!asGlyphs_) return file_->write(bytes, size).refusal;
    for (std::size_t n = 0; n < size; ++n) {
      // The cast refers to the byte in the caller's buffer rather than to a temporary copy, so a
      // glyph that views the byte itself is still valid at the write.
      const std::string_view glyph = terminalGlyph(reinterpret_cast<const char&>(bytes[n]));
      const Refusal refusal =
          file_->write(reinterpret_cast<const std::uint8_t*>(glyph.data()), glyph.size()).refusal;
      // Stops in mid-flush: if byte 3 is refused, the glyphs of bytes 0 to 2 have already been
      // written.
      if (refusal != Refusal::None) return refusal;
    }
    return Refusal::None;
  }
  Refusal finish() override { return file_->close(); }

 private:
  std::unique_ptr<host::File> file_;
  bool asGlyphs_;
};

}  // namespace

std::unique_ptr<OutputSink> replacementSink(std::unique_ptr<host::Replacement> replacement) {
  return std::make_unique<ReplacementSink>(std::move(replacement));
}

std::unique_ptr<OutputSink> inPlaceSink(std::unique_ptr<host::File> file) {
  return std::make_unique<InPlaceSink>(std::move(file));
}

std::unique_ptr<OutputSink> fileSink(std::unique_ptr<host::File> file, bool asGlyphs) {
  return std::make_unique<FileSink>(std::move(file), asGlyphs);
}

}  // namespace molven
