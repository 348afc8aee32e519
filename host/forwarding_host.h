#pragma once
// A host that hands every operation to another host: the base of a host that changes a few
// operations of another and leaves the rest as they are, overriding only those.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace molven::host {

/// Hands every operation to `target`; a derived host overrides what it changes.
class ForwardingHost : public Host {
 public:
  // Keeps a reference and takes no ownership, so `target` must outlive this host.
  explicit ForwardingHost(Host& target) : target_(target) {}

  using Host::open;
  Refusal open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file,
               std::unique_ptr<Directory>* through) override {
    return target_.open(path, mode, file, through);
  }
  Refusal openStream(Stream stream, std::unique_ptr<File>& file) override {
    return target_.openStream(stream, file);
  }
  Refusal directoryBeside(const std::string& path, std::unique_ptr<Directory>& directory) override {
    return target_.directoryBeside(path, directory);
  }
  std::optional<FileIdentity> identity(const std::string& path) override {
    return target_.identity(path);
  }
  Refusal currentDirectory(std::string& directory) override {
    return target_.currentDirectory(directory);
  }
  Refusal changeDirectory(const std::string& path) override {
    return target_.changeDirectory(path);
  }
  Refusal holdHandle(std::unique_ptr<File>& file) override { return target_.holdHandle(file); }
  void keepAccessTimes() override { target_.keepAccessTimes(); }
  Refusal walkTo(const std::string& path, PathWalk& walk) override {
    return target_.walkTo(path, walk);
  }
  Refusal openReadWalked(const std::string& path, std::unique_ptr<File>& file,
                         PathWalk& walk) override {
    return target_.openReadWalked(path, file, walk);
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
  // A reference cannot be pointed elsewhere, so the wrapped host stays the same for this object's
  // whole life and the class has no default assignment.
  Host& target_;
};

}  // namespace molven::host
