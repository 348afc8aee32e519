#pragma once
// The files kept beside a board file, on POSIX: names in the directory of its real target, as the
// walk or the open that reached it found it, through the descriptor that walk opened.

#include <string>
#include <vector>

#include "host/directory.h"
#include "host/posix/safe_path.h"

namespace molven::host::posix {

/// The directory of a real target, kept open (see Directory).
class PosixDirectory final : public Directory {
 public:
  /// The directory `target` reached; its directory descriptor is shared, not copied.
  explicit PosixDirectory(RealTarget target);

  const std::string& path() const override { return path_; }
  const std::string& targetName() const override { return target_.name; }
  bool targetFound() const override { return target_.exists; }
  Refusal look(const std::vector<std::string>& names, std::vector<EntryFacts>& facts) override;
  Refusal open(const std::string& name, BesideOpen how, std::unique_ptr<File>& file,
               EntryFacts& opened) override;
  void remove(const std::string& name) override;
  bool reaches(const std::string& name, const FileIdentity& identity) override;
  void removeWhenLetGo(const std::string& name, std::unique_ptr<File>& file) override;
  Refusal moveAside(const std::string& name, std::string& setAside) override;
  Refusal probeMoveAside() override;
  Refusal probeCreate() override;
  std::vector<std::string> replacementsLeft() override;
  Refusal createReplacement(File* target, std::unique_ptr<Replacement>& replacement) override;
  std::uint64_t room() override;

 private:
  /// The directory's descriptor.
  int fd() const { return target_.directory->get(); }

  RealTarget target_;
  std::string path_;  ///< the directory's absolute name
};

}  // namespace molven::host::posix
