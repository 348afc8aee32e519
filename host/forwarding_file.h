#pragma once
// A file that hands every operation to another file it owns: the base of a file that changes a
// few operations of another and leaves the rest as they are, overriding only those.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "host/file.h"

namespace molven::host {

/// Hands every operation to `target`, which it owns; a derived file overrides what it changes.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> target) : target_(std::move(target)) {}

  Transfer read(std::uint8_t* bytes, std::size_t size) override {
    return target_->read(bytes, size);
  }
  Transfer readAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t size) override {
    return target_->readAt(offset, bytes, size);
  }
  Refusal size(std::uint64_t& size) override { return target_->size(size); }
  Refusal sync() override { return target_->sync(); }
  Refusal cut(std::uint64_t length) override { return target_->cut(length); }
  Refusal reserve(std::uint64_t length) override { return target_->reserve(length); }
  Refusal zero(std::uint64_t offset, std::uint64_t length) override {
    return target_->zero(offset, length);
  }
  Refusal lock(std::chrono::milliseconds bound) override { return target_->lock(bound); }
  Refusal lockDescription(std::chrono::milliseconds bound) override {
    return target_->lockDescription(bound);
  }
  Refusal closeToOthers() override { return target_->closeToOthers(); }
  Refusal hold() override { return target_->hold(); }
  bool stillHeld() override { return target_->stillHeld(); }
  Refusal skipHole(std::uint64_t& skipped) override { return target_->skipHole(skipped); }
  FileSystem fileSystem() override { return target_->fileSystem(); }
  std::optional<FileIdentity> identity() override { return target_->identity(); }
  bool isRegularFile() override { return target_->isRegularFile(); }
  bool isDeviceOrPipe() override { return target_->isDeviceOrPipe(); }
  Refusal close() override { return target_->close(); }

 protected:
  Transfer put(const std::uint8_t* bytes, std::size_t size) override {
    return target_->write(bytes, size);
  }
  Transfer putAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) override {
    return target_->writeAt(offset, bytes, size);
  }
  /// The file every operation is handed to.
  File& target() { return *target_; }

 private:
  std::unique_ptr<File> target_;
};

}  // namespace molven::host
