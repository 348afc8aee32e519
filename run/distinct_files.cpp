/*
 * Compares files by key instead of by name, gathering the configuration's and each handled door's
 * key in one list and failing at the first repeat.
 */
#include "run/distinct_files.h"

#include <vector>

namespace molven {

void refuseSharedFiles(Run& run, Configuration& configuration, const DoorTable& doors,
                       const Where& where) {
  std::vector<FileKey> files{run.configurationKey};  // every file seen so far
  const auto add = [&](const Text& path, bool bulletin) {
    const std::optional<FileKey> key = run.channels.fileKeyOf(path);
    if (!key) return;
    if (isAmong(*key, files)) raiseRunFailure(Failure::FileAlreadyOpen, where);
    // A bulletin is checked against the list but not added, so both bulletins may be one file.
    if (!bulletin) files.push_back(*key);
  };
  ProgressStep step(configuration.progress, Stage::SharedFiles);
  for (int door = 1; door <= doorsToHandle(configuration); ++door) {
    step.atDoor(door);
    add(doors.entry(door).path, false);
  }
  step.atDoor(0);
  add(configuration.plainBulletinPath, true);
  add(configuration.avatarBulletinPath, true);
}

}  // namespace molven
