#include "app/causes/written_file_causes.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/causes/inspection.h"
#include "app/causes/near_entries.h"
#include "app/shown_text.h"
#include "core/path_components.h"

namespace molven {
namespace {

using enum Failure;

Found foreignHistory(const Inspection& in) {
  if (!stopsIn(in, Stage::HistoryFile)) return std::nullopt;
  const Text& path = *in.result.history.path;
  const std::optional<std::string> name = absoluteName(in, path);
  return "The history \"" + shownSystemText(path) +
         "\" holds something other than molven's door "
         "history (a header line \"run,doors,door,name,counter_file,count\" and the blocks of the "
         "runs), so a run never writes to it. Give --history a file of its own: a new name, or "
         "move that file away" +
         (name ? ": mv " + inCommand(*name) + " " + inCommand(*name + ".old") : std::string()) +
         ".";
}

// What the file the run stops at is, for a sentence: "The plain bulletin", "The history", ...
std::string fileAtStopIs(const Inspection& in) {
  switch (progressOf(in).stage()) {
    case Stage::Counter: return "Door " + std::to_string(progressOf(in).door()) + "'s counter file";
    case Stage::PlainBulletin:
    case Stage::End: return "The plain bulletin";
    case Stage::AvatarBulletin: return "The AVATAR bulletin";
    case Stage::HistoryFile:
    case Stage::History: return "The history";
    default: return "molven.cfg";
  }
}

// The file the run stops at is not made yet, and its directory is on a read-only mount.
Found readOnlyMountForNewFile(const Inspection& in) {
  const std::optional<std::string> name = nameAtStop(in);
  if (!name || in.host.lookAt(*name).exists) return std::nullopt;
  const std::string directoryName = directoryOf(*name);
  const host::PathFacts directory = in.host.lookAt(directoryName);
  if (!directory.exists || !directory.onReadOnlyMount) return std::nullopt;
  return fileAtStopIs(in) + " " + shownSystemText(*name) + " is not made yet, and its directory " +
         shownSystemText(directoryName) +
         " is on a file system mounted read-only, so a run cannot make it. Mount it read-write "
         "(with systemd, add ReadWritePaths=" +
         inCommand(directoryName) + " to the service).";
}

// The bulletin or the history the run stops at belongs to another user: a run writes only files
// of its own user's, since another user's could be a link into that user's files, and a sticky
// directory lets no one but a file's owner replace it.
Found fileOfAnotherUser(const Inspection& in) {
  const Stage stage = progressOf(in).stage();
  if (stage == Stage::Configuration || stage == Stage::SharedFiles || stage == Stage::Counter) {
    return std::nullopt;
  }
  const std::optional<std::string> name = nameAtStop(in);
  if (!name) return std::nullopt;
  const host::PathFacts facts = in.host.lookAt(*name);
  if (!facts.exists || facts.owner == in.user) return std::nullopt;
  const std::string directoryName = directoryOf(*name);
  const bool history = stage == Stage::HistoryFile || stage == Stage::History;
  const std::string fix =
      history ? "Once you have checked what it holds, give it to " + shownSystemText(in.user) +
                    " as root: chown " + shownSystemText(in.user) + " " + inCommand(*name)
              : "Remove it as root or as the owner of " + shownSystemText(directoryName) +
                    ", and the next run makes it anew: rm " + inCommand(*name);
  return fileAtStopIs(in) + " " + withFacts(*name, facts) + " belongs to " +
         shownSystemText(facts.owner) + ", not to " + runsAs(in) +
         ", and a run writes no file of another user's in " +
         withFacts(directoryName, in.host.lookAt(directoryName)) +
         ": it could be a link into that user's files. " + fix;
}

// A bulletin or the history that a run would make anew while its directory holds a file of a name
// near its own: what callers and the viewer read would never be written again.
Found newFileNearName(const Inspection& in) {
  if (stopsIn(in, Stage::Configuration)) return std::nullopt;
  const Configuration& configuration = in.result.configuration;
  std::vector<std::tuple<std::string, Text, int>> made = {
      {"The plain bulletin", configuration.plainBulletinPath, 3},
      {"The AVATAR bulletin", configuration.avatarBulletinPath, 2}};
  if (in.result.history.path) made.emplace_back("The history", *in.result.history.path, 0);
  for (const auto& [what, path, usual] : made) {
    const std::optional<std::string> name = absoluteName(in, path);
    if (!name || in.host.lookAt(*name).exists) continue;
    const std::vector<std::string> near = nearEntries(
        in, directoryOf(*name), name->substr(lastComponentStart(*name)), NearKind::File);
    if (near.empty()) continue;
    return what + " " + shownSystemText(*name) + " is not made yet, and a run would make it: " +
           nearSentence(namerOf(in, path, usual), near, true) +
           ", or a run writes it where nothing else looks for it";
  }
  return std::nullopt;
}

}  // namespace

// clang-format off
const CauseRow kForeignHistory{
    BadFileMode,
    "A history file that is no door history: give --history a file of its own.",
    foreignHistory};
const CauseRow kReadOnlyMountForNewFile{
    PermissionDenied,
    "A bulletin or a history not made yet, in a directory on a read-only mount: mount it "
    "read-write, or with systemd add ReadWritePaths= for the directory.",
    readOnlyMountForNewFile};
const CauseRow kFileOfAnotherUser{
    PathFileAccessError,
    "A bulletin or the history made by another user (a door user, root) where the run writes it: "
    "remove the bulletin, or chown the history to the board's owner.",
    fileOfAnotherUser};
const CauseRow kNewFileNearName{
    std::nullopt,
    "A bulletin or a history not made yet beside a file of a name near its own: correct the line "
    "of molven.cfg or --history.",
    newFileNearName};
// clang-format on

}  // namespace molven
