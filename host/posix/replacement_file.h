#pragma once
// Replacement files: a new file beside an output file's real target, named
// ".<target's name>.molven-XXXXXX", which is renamed over the target once its bytes are durable.
// The target is reached safely (safe_path.h) and the replacement is made, renamed and removed
// relative to the directory descriptor that resolution gave, so no link put in place of a
// component or of the target itself can redirect it.

#include <memory>
#include <string>

#include "host/host.h"
#include "host/posix/descriptor_file.h"
#include "host/posix/safe_path.h"

namespace molven::host {

/// A replacement file made by `makeReplacement`: its descriptor, its name and its target's, and
/// the directory of both, kept open until it is committed or discarded.
class PosixReplacement final : public posix::DescriptorFile<Replacement> {
 public:
  PosixReplacement(int fd, std::string temporaryPath, std::string targetPath, int directory)
      : DescriptorFile(fd),
        temporaryPath_(std::move(temporaryPath)),
        targetPath_(std::move(targetPath)),
        directory_(directory) {}
  /// Discards the replacement where it was not committed.
  ~PosixReplacement() override;
  /// Syncs the replacement, closes it, renames it over its target and syncs the directory.
  Refusal commit() override;
  /// Closes and removes the replacement: its target stays as it was.
  Refusal close() override;

 private:
  void discard();

  std::string temporaryPath_;
  std::string targetPath_;
  int directory_ = -1;
};

/// Makes the replacement of the real target `real`, as a resolution reached it, which is open as
/// `target`: a new file in the target's directory that anyone who may write the target may write
/// too, open for writing. `AccessDenied` when the directory takes no new file or the replacement
/// cannot keep who may write the target; `Unsafe` when the resolution did not reach the file open
/// as `target`. With `target` -1 there is no target yet: the new file gets normal permissions
/// (0666 less the umask), and `Unsafe` when the resolution found a file there after all.
Refusal makeReplacement(const RealTarget& real, int target,
                        std::unique_ptr<Replacement>& replacement);

/// Six random letters and digits, the end of a name of molven's own that no other has.
std::string randomSuffix();

}  // namespace molven::host
