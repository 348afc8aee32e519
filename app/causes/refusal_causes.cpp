#include "app/causes/refusal_causes.h"

#include <optional>
#include <string>
#include <vector>

#include "app/causes/inspection.h"
#include "app/causes/near_entries.h"
#include "app/shown_text.h"
#include "board/configuration_file.h"
#include "core/path_components.h"

namespace molven {
namespace {

using enum Failure;

// The directories on the way to `name`, from the root down, then `name` itself.
std::vector<std::string> componentsOf(const std::string& name) {
  std::vector<std::string> components;
  for (std::size_t slash = name.find('/', 1); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    components.push_back(name.substr(0, slash));
  }
  components.push_back(name);
  return components;
}

// The first directory on the way to the file the run stops at that does not exist, or nothing.
std::optional<std::string> missingDirectory(const Inspection& in) {
  const std::optional<std::string> name = nameAtStop(in);
  if (!name) return std::nullopt;
  const std::vector<std::string> components = componentsOf(*name);
  for (std::size_t n = 0; n + 1 < components.size(); ++n) {
    if (!in.host.lookAt(components[n]).exists) return components[n];
  }
  return std::nullopt;
}

// The first part of the path of the file the run stops at that does not exist.
Found missingPart(const Inspection& in) {
  const std::optional<std::string> directory = missingDirectory(in);
  if (!directory) return std::nullopt;
  return "The directory " + shownSystemText(*directory) + " on the way to \"" +
         shownBoardText(*fileAtStop(in)) +
         "\" does not exist. Make it as the board's owner: mkdir -p " +
         inCommand(directoryOf(*nameAtStop(in)));
}

// That directory is missing, and its parent holds a directory of a name near its own.
Found directoryNearName(const Inspection& in) {
  const std::optional<std::string> directory = missingDirectory(in);
  if (!directory) return std::nullopt;
  const std::vector<std::string> near =
      nearEntries(in, directoryOf(*directory), directory->substr(lastComponentStart(*directory)),
                  NearKind::Directory);
  if (near.empty()) return std::nullopt;
  return "The directory " + shownSystemText(*directory) + " on the way to \"" +
         shownBoardText(*fileAtStop(in)) +
         "\" does not exist: " + nearSentence(namerAtStop(in), near, false) +
         ". A directory made at the missing name would put the file where nothing else looks for "
         "it.";
}

// There is no molven.cfg where the run looks, and a file of a name near it is there instead (a
// board copied from DOS, MOLVEN.CFG).
Found configurationNearName(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  const std::string name = in.result.directory + "/" + kConfigurationFile;
  if (in.host.lookAt(name).exists) return std::nullopt;
  const std::vector<std::string> near =
      nearEntries(in, in.result.directory, kConfigurationFile, NearKind::File);
  if (near.empty()) return std::nullopt;
  return "There is no molven.cfg in " + shownSystemText(in.result.directory) + ", and " +
         shownSystemText(near.front()) +
         " is there: molven reads molven.cfg by that name alone, in lower case. If that file is "
         "the board's configuration, rename it: mv " +
         inCommand(near.front()) + " " + inCommand(name);
}

Found missingConfiguration(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  if (in.host.lookAt(in.result.directory + "/" + kConfigurationFile).exists) return std::nullopt;
  return "There is no molven.cfg in " + shownSystemText(in.result.directory) +
         ": molven reads it from the board's directory. Run it in the board's directory (or give "
         "it with -C DIR), or write molven.cfg there (see molven(1), CONFIGURATION).";
}

// What kind of entry that is no file `facts` shows, or nothing.
std::optional<std::string> specialKind(const host::PathFacts& facts) {
  if (facts.isFifo) return "a FIFO";
  if (facts.isSocket) return "a socket";
  if (facts.isDevice) return "a device";
  return std::nullopt;
}

// The counter file or the bulletin the run stops at is a FIFO, a socket or a device.
Found notAFile(const Inspection& in) {
  const std::optional<std::string> name = nameAtStop(in);
  if (!name || stopsIn(in, Stage::Configuration)) return std::nullopt;
  const host::PathFacts facts = in.host.lookAt(*name);
  const std::optional<std::string> kind = specialKind(facts);
  if (!kind) return std::nullopt;
  if (!stopsIn(in, Stage::Counter)) {
    return "The bulletin " + withFacts(*name, facts) + " is " + *kind +
           ", not a file, and nothing reads it, so a run cannot write the bulletin. Remove it, "
           "and the next run makes the bulletin: rm " +
           inCommand(*name);
  }
  const std::string door = "Door " + std::to_string(progressOf(in).door()) + "'s counter file ";
  const std::string found = door + withFacts(*name, facts) + " is " + *kind +
                            ", not a file: a run reads a counter only from a file, so that "
                            "nothing can make it wait. ";
  if (facts.isDevice) return found + "Name a file of the door's own for it in molven.cfg.";
  return found + "Put an empty file in its place as the board's owner: rm " + inCommand(*name) +
         " && touch " + inCommand(*name);
}

// The first directory on the way to the file the run stops at that the run's user may not pass,
// or that file when the user may not read it (or, for a counter file or a bulletin, write it).
Found refusedRights(const Inspection& in) {
  const std::optional<std::string> name = nameAtStop(in);
  if (!name) return std::nullopt;
  const std::vector<std::string> components = componentsOf(*name);
  for (std::size_t n = 0; n + 1 < components.size(); ++n) {
    const host::PathFacts facts = in.host.lookAt(components[n]);
    if (!facts.exists || facts.maySearch) continue;
    return withFacts(components[n], facts) + " may not be entered by " + runsAs(in) +
           ". Let it in, for example: chmod o+x " + inCommand(components[n]);
  }
  const bool configuration = stopsIn(in, Stage::Configuration);
  const host::PathFacts facts = in.host.lookAt(*name);
  if (!configuration &&
      !stopsIn(in, Stage::Counter)) {  // a bulletin: replaced, or written in place
    const std::string directoryName = directoryOf(*name);
    const host::PathFacts directory = in.host.lookAt(directoryName);
    if (directory.mayWrite || (facts.exists && facts.mayWrite)) return std::nullopt;
    return withFacts(directoryName, directory) + " takes no new file from " + runsAs(in) +
           (facts.exists ? ", and " + withFacts(*name, facts) + " may not be written either"
                         : std::string()) +
           ". Fix: chown " + shownSystemText(in.user) + " " + inCommand(directoryName) +
           ", or chmod u+w " + inCommand(directoryName) + " when it is already theirs";
  }
  if (!facts.exists) return std::nullopt;
  const std::string owner = shownSystemText(in.user);
  if (!facts.mayRead) {
    return withFacts(*name, facts) + " may not be read by " + runsAs(in) + ". Fix: chown " + owner +
           " " + inCommand(*name) + ", or chmod u+r " + inCommand(*name) +
           " when it is already theirs";
  }
  if (configuration || facts.mayWrite) return std::nullopt;
  return withFacts(*name, facts) + " may not be written by " + runsAs(in) +
         ", and a run rewrites it. Fix: chown " + owner + " " + inCommand(*name) +
         " (doors that append through a group keep it with chmod g+w)";
}

Found readOnlyMount(const Inspection& in) {
  const std::optional<std::string> name = nameAtStop(in);
  if (!name) return std::nullopt;
  const host::PathFacts facts = in.host.lookAt(*name);
  if (!facts.exists || !facts.onReadOnlyMount) return std::nullopt;
  return shownSystemText(*name) +
         " is on a file system mounted read-only, so it cannot be rewritten. Mount it "
         "read-write (with systemd, add a ReadWritePaths= line for it to the service).";
}

}  // namespace

// clang-format off
const CauseRow kConfigurationNearName{
    FileNotFound,
    "A molven.cfg by another name, such as MOLVEN.CFG from a DOS board: rename it molven.cfg.",
    configurationNearName};
const CauseRow kMissingConfiguration{
    FileNotFound,
    "No molven.cfg where molven runs: run it in the board's directory, or with -C DIR.",
    missingConfiguration};
const CauseRow kNotAFileAsDeviceUnavailable{
    DeviceUnavailable,
    "A socket as a counter file, or a FIFO as a bulletin: put a file in its place.",
    notAFile};
const CauseRow kReadOnlyMount{
    PermissionDenied,
    "A file on a read-only mount: mount it read-write, or with systemd add ReadWritePaths= for it.",
    readOnlyMount};
const CauseRow kNotAFileAsPathFileAccessError{
    PathFileAccessError,
    "A counter file that is a FIFO or a device: put an empty file in its place, or name a file.",
    notAFile};
const CauseRow kRefusedRights{
    PathFileAccessError,
    "A file or a directory on its way that the run's user may not read, write or enter: chown it "
    "to the board's owner, or chmod it.",
    refusedRights};
const CauseRow kDirectoryNearName{
    PathNotFound,
    "A directory named with a typo, or in another case, beside the one meant: correct the line of "
    "molven.cfg or --history (make a new directory only where no name near it exists).",
    directoryNearName};
const CauseRow kMissingPart{
    PathNotFound,
    "A missing directory, with no name near it: mkdir -p it as the board's owner.",
    missingPart};
// clang-format on

}  // namespace molven
