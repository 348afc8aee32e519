#pragma once
// A directory that hands every operation to another directory it owns: the base of a directory
// that changes a few operations of another and leaves the rest as they are, overriding only those.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/directory.h"

namespace molven::host {

/// Hands every operation to `target`, which it owns; a derived directory overrides what it
/// changes.
class ForwardingDirectory : public Directory {
 public:
  explicit ForwardingDirectory(std::unique_ptr<Directory> target) : target_(std::move(target)) {}

  const std::string& path() const override { return target_->path(); }
  const std::string& targetName() const override { return target_->targetName(); }
  bool targetFound() const override { return target_->targetFound(); }
  Refusal look(const std::vector<std::string>& names, std::vector<EntryFacts>& facts) override {
    return target_->look(names, facts);
  }
  Refusal open(const std::string& name, BesideOpen how, std::unique_ptr<File>& file,
               EntryFacts& opened) override {
    return target_->open(name, how, file, opened);
  }
  void remove(const std::string& name) override { target_->remove(name); }
  bool reaches(const std::string& name, const FileIdentity& identity) override {
    return target_->reaches(name, identity);
  }
  void removeWhenLetGo(const std::string& name, std::unique_ptr<File>& file) override {
    target_->removeWhenLetGo(name, file);
  }
  Refusal moveAside(const std::string& name, std::string& setAside) override {
    return target_->moveAside(name, setAside);
  }
  Refusal probeMoveAside() override { return target_->probeMoveAside(); }
  Refusal probeCreate() override { return target_->probeCreate(); }
  std::vector<std::string> replacementsLeft() override { return target_->replacementsLeft(); }
  Refusal createReplacement(File* target, std::unique_ptr<Replacement>& replacement) override {
    return target_->createReplacement(target, replacement);
  }
  std::uint64_t room() override { return target_->room(); }

 protected:
  /// The directory every operation is handed to.
  Directory& target() { return *target_; }

 private:
  std::unique_ptr<Directory> target_;
};

}  // namespace molven::host
