#pragma once
// A host that hands every operation to another host: the base of a host that changes a few
// operations of another and leaves the rest as they are, overriding only those.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace molven::host {

/// Hands every operation to `target`; a derived host overrides what it changes.
class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& target) : target_(target) {}

  Refusal openRead(const std::string& path, Handle& handle) override {
    return target_.openRead(path, handle);
  }
  Refusal openWrite(const std::string& path, Handle& handle) override {
    return target_.openWrite(path, handle);
  }
  Refusal openStream(Stream stream, Handle& handle) override {
    return target_.openStream(stream, handle);
  }
  Transfer read(Handle handle, std::uint8_t* bytes, std::size_t size) override {
    return target_.read(handle, bytes, size);
  }
  Transfer write(Handle handle, const std::uint8_t* bytes, std::size_t size) override {
    return target_.write(handle, bytes, size);
  }
  bool isDeviceOrPipe(Handle handle) override { return target_.isDeviceOrPipe(handle); }
  bool isRegularFile(Handle handle) override { return target_.isRegularFile(handle); }
  Refusal close(Handle handle) override { return target_.close(handle); }
  Refusal createReplacement(Handle target, const std::string& path,
                            Replacement& replacement) override {
    return target_.createReplacement(target, path, replacement);
  }
  Refusal commitReplacement(const Replacement& replacement) override {
    return target_.commitReplacement(replacement);
  }
  void discardReplacement(const Replacement& replacement) override {
    target_.discardReplacement(replacement);
  }
  Refusal openReadWrite(const std::string& path, Handle& handle) override {
    return target_.openReadWrite(path, handle);
  }
  Refusal lockExclusive(Handle handle, std::chrono::milliseconds bound) override {
    return target_.lockExclusive(handle, bound);
  }
  Refusal holdExclusive(Handle handle) override { return target_.holdExclusive(handle); }
  bool stillHeldExclusive(Handle handle) override { return target_.stillHeldExclusive(handle); }
  Refusal skipHole(Handle handle, std::uint64_t& skipped) override {
    return target_.skipHole(handle, skipped);
  }
  FileSystem fileSystemOf(Handle handle) override { return target_.fileSystemOf(handle); }
  Refusal sizeOf(Handle handle, std::uint64_t& size) override {
    return target_.sizeOf(handle, size);
  }
  Transfer readAt(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                  std::size_t size) override {
    return target_.readAt(handle, offset, bytes, size);
  }
  Transfer writeAt(Handle handle, std::uint64_t offset, const std::uint8_t* bytes,
                   std::size_t size) override {
    return target_.writeAt(handle, offset, bytes, size);
  }
  Refusal zeroRange(Handle handle, std::uint64_t offset, std::uint64_t length) override {
    return target_.zeroRange(handle, offset, length);
  }
  Refusal truncateAt(Handle handle, std::uint64_t length) override {
    return target_.truncateAt(handle, length);
  }
  Refusal reserve(Handle handle, std::uint64_t length) override {
    return target_.reserve(handle, length);
  }
  Refusal sync(Handle handle) override { return target_.sync(handle); }
  Refusal placeBeside(const std::string& beside, std::string& directory,
                      std::string& name) override {
    return target_.placeBeside(beside, directory, name);
  }
  Refusal lookBeside(const std::string& beside, const std::vector<std::string>& names,
                     std::vector<EntryFacts>& facts) override {
    return target_.lookBeside(beside, names, facts);
  }
  Refusal openBeside(const std::string& beside, const std::string& name, BesideOpen how,
                     Handle& handle, EntryFacts& opened) override {
    return target_.openBeside(beside, name, how, handle, opened);
  }
  void removeBeside(const std::string& beside, const std::string& name) override {
    target_.removeBeside(beside, name);
  }
  Refusal moveAsideBeside(const std::string& beside, const std::string& name,
                          std::string& setAside) override {
    return target_.moveAsideBeside(beside, name, setAside);
  }
  Refusal probeMoveAside(const std::string& beside) override {
    return target_.probeMoveAside(beside);
  }
  std::optional<FileIdentity> identity(const std::string& path) override {
    return target_.identity(path);
  }
  std::optional<FileIdentity> identityOf(Handle handle) override {
    return target_.identityOf(handle);
  }
  Refusal currentDirectory(std::string& directory) override {
    return target_.currentDirectory(directory);
  }
  Refusal changeDirectory(const std::string& path) override {
    return target_.changeDirectory(path);
  }
  Refusal probeCreate(const std::string& path) override { return target_.probeCreate(path); }
  Refusal roomBeside(const std::string& path, std::uint64_t& room) override {
    return target_.roomBeside(path, room);
  }
  Refusal holdHandle(Handle& handle) override { return target_.holdHandle(handle); }
  std::vector<std::string> replacementsLeftBeside(const std::string& path) override {
    return target_.replacementsLeftBeside(path);
  }
  Refusal lockRun(const std::string& path, bool make, std::chrono::milliseconds bound,
                  Handle& handle) override {
    return target_.lockRun(path, make, bound, handle);
  }
  void unlockRun(Handle handle) override { target_.unlockRun(handle); }
  void keepAccessTimes() override { target_.keepAccessTimes(); }
  Refusal walkTo(const std::string& path, PathWalk& walk) override {
    return target_.walkTo(path, walk);
  }
  Refusal openReadWalked(const std::string& path, Handle& handle, PathWalk& walk) override {
    return target_.openReadWalked(path, handle, walk);
  }
  std::uint32_t effectiveUser() override { return target_.effectiveUser(); }
  IdentitySwitch becomeUser(std::uint32_t user, Refusal& refusal) override {
    return target_.becomeUser(user, refusal);
  }
  PathFacts lookAt(const std::string& path) override { return target_.lookAt(path); }
  Refusal namesIn(const std::string& path, std::vector<std::string>& names) override {
    return target_.namesIn(path, names);
  }
  std::string userName() override { return target_.userName(); }
  bool isTerminal(Stream stream) override { return target_.isTerminal(stream); }
  int terminalWidth() override { return target_.terminalWidth(); }
  void writeConsole(std::string_view bytes) override { target_.writeConsole(bytes); }
  void pause(std::chrono::milliseconds length) override { target_.pause(length); }
  void awaitKey() override { target_.awaitKey(); }
  Date today() override { return target_.today(); }
  LocalTime now() override { return target_.now(); }

 protected:
  /// The host every operation is handed to.
  Host& target() { return target_; }

 private:
  Host& target_;
};

}  // namespace molven::host
