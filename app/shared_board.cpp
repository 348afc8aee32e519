/*
 * Finds which files of a checked board lie on shared file systems and words one note for each such
 * file system. Every file looked at is opened for reading, asked for its file system and closed;
 * shared ones are gathered in one entry by the file system's name. The notes are made from the
 * entries only when all files have been looked at, so their counts and plurals are final.
 */
#include "app/shared_board.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/molven.h"
#include "board/door_table.h"

namespace molven {
namespace {

/// The files of a board that lie on one shared file system.
struct SharedFiles {
  std::string fileSystem;
  bool configuration = false;
  // Doors counted by their paths, up to the number the run would handle.
  int counters = 0;
  bool plainBulletin = false;
  bool avatarBulletin = false;
};

/// The shared file system the file at the board's path `path` lies on, if it exists and does.
std::optional<std::string> sharedFileSystemOf(host::Host& host, const CheckResult& result,
                                              const Text& path) {
  const std::optional<std::string> name = boardFileName(result, path);
  std::unique_ptr<host::File> file;
  // A file that can't be opened, for whatever reason, gives no entry, just like one on a local
  // file system.
  if (!name || host.open(*name, host::OpenMode::Read, file) != host::Refusal::None)
    return std::nullopt;
  const host::FileSystem fileSystem = file->fileSystem();
  file.reset();
  if (!fileSystem.shared) return std::nullopt;
  return fileSystem.name;
}

/// The entry of `found` for `fileSystem`, made at its end the first time.
SharedFiles& entryFor(std::vector<SharedFiles>& found, const std::string& fileSystem) {
  // Grouped by name alone: two mounts that report the same name share one entry and one note.
  for (SharedFiles& files : found) {
    if (files.fileSystem == fileSystem) return files;
  }
  // The reference holds only until the next entry is added, since the vector may move; callers use
  // it at once.
  return found.emplace_back(SharedFiles{fileSystem});
}

/// "molven.cfg, 2 counter files and both bulletins".
std::string filesNamed(const SharedFiles& files) {
  std::vector<std::string> parts;
  if (files.configuration) parts.emplace_back("molven.cfg");
  if (files.counters == 1) parts.emplace_back("a counter file");
  if (files.counters > 1) parts.push_back(std::to_string(files.counters) + " counter files");
  if (files.plainBulletin && files.avatarBulletin) {
    parts.emplace_back("both bulletins");
  } else if (files.plainBulletin || files.avatarBulletin) {
    parts.emplace_back(files.plainBulletin ? "the plain bulletin" : "the AVATAR bulletin");
  }
  // Needs at least one part. That holds because each entry is marked with a file in the same
  // statement that makes it.
  std::string text = parts.front();
  for (std::size_t part = 1; part < parts.size(); ++part) {
    // With three parts, the second is joined by ", " and the last by " and "; with two, only " and
    // " is used.
    text += (part + 1 == parts.size() ? " and " : ", ") + parts[part];
  }
  return text;
}

/// How far the run lock reaches on `fileSystem`.
std::string runLockReach(const std::string& fileSystem) {
  // FUSE is told apart because whether a lock gets to the server depends on the daemon there.
  if (fileSystem == "fuse") {
    return "the run lock reaches the file server only where the FUSE daemon carries locks to it "
           "(bindfs and smbnetfs keep them on this machine), and runs on two machines overlap "
           "where it does not";
  }
  return "the run lock, a lock of the open file, reaches the file server, which keeps runs on "
         "two machines apart";
}

/// Whether one file alone of the board lies on the file system.
bool oneFile(const SharedFiles& files) {
  // Adds the flags as 0 or 1 to the counter files: two counter files alone give 2, so the note
  // says "lie".
  return static_cast<int>(files.configuration) + files.counters +
             static_cast<int>(files.plainBulletin) + static_cast<int>(files.avatarBulletin) ==
         1;
}

/// The note on one shared file system.
std::string noteOn(const SharedFiles& files) {
  return "Note: " + filesNamed(files) + " of this board " + (oneFile(files) ? "lies" : "lie") +
         " on a network file system (" + files.fileSystem +
         "), which other machines may write: a lease or an flock binds this machine's processes "
         "only, so molven counts and rewrites the counter files there without a lease and never "
         "cuts them; " +
         runLockReach(files.fileSystem) +
         "; appends from several machines to one file can be lost by the file system itself. "
         "Run molven on the file server, on the board's own path there, and let one machine "
         "write each counter file.\n";
}

}  // namespace

std::string sharedFileSystemNotes(host::Host& host, const CheckResult& result) {
  std::vector<SharedFiles> found;
  const Configuration& configuration = result.configuration;
  // Looked at whatever stage the check reached, since this name is fixed and not read from the
  // board; its file system therefore comes first in the notes.
  if (auto shared = sharedFileSystemOf(host, result, Text(std::string(kConfigurationFile)))) {
    entryFor(found, *shared).configuration = true;
  }
  if (configuration.progress.stage() != Stage::Configuration) {
    // Entry 0 is not a door, so 4 entries hold doors 1 to 3. If the configuration asks for 5
    // doors, the loop still ends at 3 and never reads past the table.
    const int entries = static_cast<int>(result.doors.entries.size()) - 1;
    for (int door = 1; door <= std::min(doorsToHandle(configuration), entries); ++door) {
      const Text& path = result.doors.entry(door).path;
      // A door without a path has no file to look at.
      if (path.empty()) continue;
      if (auto shared = sharedFileSystemOf(host, result, path)) ++entryFor(found, *shared).counters;
    }
    if (auto shared = sharedFileSystemOf(host, result, configuration.plainBulletinPath)) {
      entryFor(found, *shared).plainBulletin = true;
    }
    if (auto shared = sharedFileSystemOf(host, result, configuration.avatarBulletinPath)) {
      entryFor(found, *shared).avatarBulletin = true;
    }
  }
  std::string notes;
  // In the order the file systems were first met: configuration, counters by door, plain bulletin,
  // AVATAR bulletin.
  for (const SharedFiles& files : found) notes += noteOn(files);
  return notes;
}

}  // namespace molven
