#include "app/failure_causes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

#include "app/molven.h"
#include "app/near_names.h"
#include "app/shown_text.h"
#include "bulletins/listing.h"
#include "core/path_components.h"
#include "core/table.h"
#include "counters/counter_journal.h"
#include "counters/rewrite_in_place.h"
#include "host/own_file_names.h"
#include "numbers/number_text.h"
#include "numbers/numeric_value.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

using Found = std::optional<std::string>;
constexpr auto kLongestName = static_cast<std::size_t>(kPaddedNameLength);
constexpr int kMostDoors = kMaxUpperBound;

// ---- What the causes look at -------------------------------------------------------------------

const Progress& progressOf(const Inspection& in) { return in.result.configuration.progress; }

bool stopsIn(const Inspection& in, Stage stage) { return progressOf(in).stage() == stage; }

// The file the run stops at, as molven.cfg names it: molven.cfg, the counter file of the door it
// stops at, or the bulletin it writes; nothing while it looks for shared files.
std::optional<Text> fileAtStop(const Inspection& in) {
  const Configuration& configuration = in.result.configuration;
  switch (progressOf(in).stage()) {
    case Stage::Configuration: return Text(kConfigurationFile);
    case Stage::Counter: return in.result.doors.entry(progressOf(in).door()).path;
    case Stage::PlainBulletin:
    case Stage::End: return configuration.plainBulletinPath;
    case Stage::AvatarBulletin: return configuration.avatarBulletinPath;
    case Stage::HistoryFile:
    case Stage::History: return Text(*in.result.history.path);
    case Stage::SharedFiles: break;
  }
  return std::nullopt;
}

// The absolute name of `path` on the board, or nothing when the run's rules refuse the name.
std::optional<std::string> absoluteName(const Inspection& in, const Text& path) {
  try {
    return canonicalPath(path, in.result.directory, Where::current());
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

// The absolute name of the file the run stops at, or nothing.
std::optional<std::string> nameAtStop(const Inspection& in) {
  const std::optional<Text> file = fileAtStop(in);
  return file ? absoluteName(in, *file) : std::nullopt;
}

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

// A name in a command the sysop may paste: quoted unless it holds only safe bytes.
std::string inCommand(const std::string& name) {
  std::string shown = shownSystemText(name);
  if (shown.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                              "/._-+@%=:,") == std::string::npos) {
    return shown;
  }
  std::string quoted = "'";
  for (const char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The texts one after another, ", " between them.
std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& each : texts) text += (text.empty() ? "" : ", ") + each;
  return text;
}

std::string modeText(std::uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// "NAME (owner O, group G, mode M)".
std::string withFacts(const std::string& name, const host::PathFacts& facts) {
  return shownSystemText(name) + " (owner " + shownSystemText(facts.owner) + ", group " +
         shownSystemText(facts.group) + ", mode " + modeText(facts.mode) + ")";
}

std::string runsAs(const Inspection& in) {
  return shownSystemText(in.user) + ", the user the run runs as";
}

// Door `door`'s name as callers see it.
std::string doorName(const Inspection& in, int door) {
  return "\"" + shownBoardText(in.result.doors.entry(door).name) + "\"";
}

// The door count as molven.cfg's line 4 holds it, for a sentence: door count "N" (line 4 ...).
std::string doorCount(const Inspection& in) {
  return "door count \"" + shownBoardText(in.lines.line(4)) + "\" (line 4 of molven.cfg)";
}

std::optional<double> doorCountValue(const Inspection& in) {
  try {
    return numericValue(in.lines.line(4));
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

// ---- Names near a missing one ------------------------------------------------------------------

constexpr std::size_t kMostNearNames = 3;

// Every file the board names, as absolute names: molven.cfg, both bulletins, each door's counter
// file and the history.
std::vector<std::string> boardFiles(const Inspection& in) {
  const Configuration& configuration = in.result.configuration;
  std::vector<Text> paths = {configuration.avatarBulletinPath, configuration.plainBulletinPath};
  for (std::size_t door = 1; door < in.result.doors.entries.size(); ++door) {
    paths.push_back(in.result.doors.entries[door].path);
  }
  if (in.result.history.path) paths.push_back(*in.result.history.path);
  std::vector<std::string> files = {in.result.directory + "/" + kConfigurationFile};
  for (const Text& path : paths) {
    if (std::optional<std::string> name = absoluteName(in, path)) files.push_back(*name);
  }
  return files;
}

// Whether molven.cfg's path rules take `name` as a name of `directory`.
bool namePathsTake(const std::string& name, const std::string& directory) {
  try {
    canonicalPath(name, directory, Where::current());
    return true;
  } catch (const RunFailure&) {
    return false;
  }
}

// What kind of entry is looked for near a missing name: a directory, a counter file (also one of
// its extension that no path of the board names), or another file (by its name alone).
enum class NearKind { Directory, CounterFile, File };

// The entries of `directory` of the kind asked for near the missing name `missing` (see
// near_names.h), that no path of the board names and that molven.cfg could name, as absolute
// names, the nearest first. The directory is listed, nothing opened.
std::vector<std::string> nearEntries(const Inspection& in, const std::string& directory,
                                     const std::string& missing, NearKind kind) {
  const bool directories = kind == NearKind::Directory;
  std::vector<std::string> names;
  if (in.host.namesIn(directory, names) != host::Refusal::None) return {};
  std::sort(names.begin(), names.end());  // equally near names in byte order
  const std::vector<std::string> named = boardFiles(in);
  const std::string prefix = directory == "/" ? std::string() : directory;
  std::vector<std::string> kept;
  std::vector<bool> files;
  for (const std::string& name : names) {
    const std::string full = prefix + "/" + name;
    if (nearnessOf(missing, name, true) == Nearness::Far || !namePathsTake(name, directory) ||
        std::find(named.begin(), named.end(), full) != named.end()) {
      continue;
    }
    const host::PathFacts facts = in.host.lookAt(full);
    const bool kindWanted = directories ? facts.isDirectory || facts.isLink : !facts.isDirectory;
    if (!kindWanted) continue;
    kept.push_back(name);
    files.push_back(kind == NearKind::CounterFile);
  }
  std::vector<std::string> nearest = nearestNames(missing, kept, files, kMostNearNames);
  for (std::string& name : nearest) name = prefix + "/" + name;
  return nearest;
}

// The line of molven.cfg that holds `field`: line `usual` where it does, else the first that
// does; 0 where none does.
int lineHolding(const Inspection& in, const Text& field, int usual) {
  if (in.lines.line(usual).find(field) != std::string::npos) return usual;
  for (std::size_t n = 0; n < in.lines.lines.size(); ++n) {
    if (in.lines.lines[n].find(field) != std::string::npos) return static_cast<int>(n) + 1;
  }
  return 0;
}

// The line door `door`'s pair usually is on: the door's-th line after the first four that holds
// more than blanks.
int usualDoorLine(const Inspection& in, int door) {
  int doors = 0;
  for (std::size_t n = 4; n < in.lines.lines.size(); ++n) {
    if (!isBlankLine(in.lines.lines[n]) && ++doors == door) return static_cast<int>(n) + 1;
  }
  return 0;
}

// What names `file`, in a sentence's words: the line of molven.cfg that holds it (line `usual`
// where that one does), or the --history option where `usual` is 0.
std::string namerOf(const Inspection& in, const Text& file, int usual) {
  if (usual == 0) return "--history names \"" + shownSystemText(file) + "\"";
  const int line = lineHolding(in, file, usual);
  return (line == 0 ? std::string("molven.cfg")
                    : "line " + std::to_string(line) + " of molven.cfg") +
         " names \"" + shownBoardText(file) + "\"";
}

// What names the file the run stops at (see namerOf).
std::string namerAtStop(const Inspection& in) {
  const Stage stage = progressOf(in).stage();
  const int usual = stage == Stage::HistoryFile || stage == Stage::History ? 0
                    : stage == Stage::Counter        ? usualDoorLine(in, progressOf(in).door())
                    : stage == Stage::AvatarBulletin ? 2
                                                     : 3;
  return namerOf(in, *fileAtStop(in), usual);
}

// "line L of molven.cfg names "X"; N exists: correct the line", `namer` naming the file, for the
// near entries; files, which no other path of the board names, are said to be so.
std::string nearSentence(const std::string& namer, const std::vector<std::string>& near,
                         bool files) {
  std::string names;
  for (std::size_t n = 0; n < near.size(); ++n) {
    names += (n == 0 ? "" : n + 1 == near.size() ? " and " : ", ") + shownSystemText(near[n]);
  }
  const bool one = near.size() == 1;
  const std::string unnamed =
      files ? std::string(", and no other path of the board names ") + (one ? "it" : "them") : "";
  return namer + "; " + names + (one ? " exists" : " exist") + unnamed + ": correct the " +
         (namer.starts_with("--") ? "option" : "line");
}

// ---- Causes -------------------------------------------------------------------------------------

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

Found missingCounter(const Inspection& in) {
  if (!stopsIn(in, Stage::Counter)) return std::nullopt;
  const int door = progressOf(in).door();
  const std::optional<std::string> name = absoluteName(in, in.result.doors.entry(door).path);
  if (!name || in.host.lookAt(*name).exists) return std::nullopt;
  return "Door " + std::to_string(door) + "'s counter file " + shownSystemText(*name) +
         " does not exist, and a run makes no counter file. Make it empty as the board's owner: "
         "touch " +
         inCommand(*name);
}

// The counter file the run stops at is missing, and its directory holds a file of a name near its
// own, or of its extension that no other path of the board names.
Found counterNearName(const Inspection& in) {
  if (!stopsIn(in, Stage::Counter)) return std::nullopt;
  const std::optional<std::string> name = nameAtStop(in);
  if (!name || in.host.lookAt(*name).exists) return std::nullopt;
  const std::vector<std::string> near = nearEntries(
      in, directoryOf(*name), name->substr(lastComponentStart(*name)), NearKind::CounterFile);
  if (near.empty()) return std::nullopt;
  return "Door " + std::to_string(progressOf(in).door()) + "'s counter file " +
         shownSystemText(*name) + " does not exist: " + nearSentence(namerAtStop(in), near, true) +
         ". An empty file made at the missing name would be counted in place of the door's own.";
}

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

// ---- Why molven.cfg is not trusted (the run's own finding) -------------------------------------

using Reason = Distrust::Reason;

// The finding behind a refusal of molven.cfg's trust, or nothing when the run stops otherwise.
const Distrust* distrustOf(const Inspection& in, Reason reason) {
  const Distrust& distrust = in.result.distrust;
  if (!stopsIn(in, Stage::Configuration) || distrust.reason != reason) return nullptr;
  return &distrust;
}

std::string configurationName(const Inspection& in) {
  return in.result.directory + "/" + kConfigurationFile;
}

// Whether `name` is the board's directory or a directory above it.
bool onBoardsWay(const Inspection& in, const std::string& name) {
  const std::string& directory = in.result.directory;
  return name == "/" || name == directory || directory.starts_with(name + "/");
}

// Who besides its owner may write an entry of `mode`, and the chmod that stops them.
std::pair<std::string, std::string> otherWriters(std::uint32_t mode) {
  const bool group = (mode & 020) != 0;
  const bool others = (mode & 002) != 0;
  if (group && others) return {"its group and others", "go-w"};
  return group ? std::pair{"its group", "g-w"} : std::pair{"others", "o-w"};
}

// molven.cfg, the board's directory or a directory above it may be written by others.
Found configurationOthersMayWrite(const Inspection& in) {
  const Distrust* distrust = distrustOf(in, Reason::WritableByOthers);
  if (!distrust || (distrust->path != configurationName(in) && !onBoardsWay(in, distrust->path))) {
    return std::nullopt;
  }
  const host::PathFacts facts = in.host.lookAt(distrust->path);
  const auto [who, bits] = otherWriters(facts.mode);
  return withFacts(distrust->path, facts) + " may be written by " + who +
         ", so another user could change molven.cfg; molven trusts molven.cfg only when its "
         "owner (or root) alone may change it and every directory on its way from /. Fix: chmod " +
         bits + " " + inCommand(distrust->path);
}

// molven.cfg is a link, and others may write its real file or the directory that holds it.
Found configurationLinkToWhereOthersWrite(const Inspection& in) {
  const Distrust* distrust = distrustOf(in, Reason::WritableByOthers);
  if (!distrust || distrust->path == configurationName(in) || onBoardsWay(in, distrust->path)) {
    return std::nullopt;
  }
  const host::PathFacts facts = in.host.lookAt(distrust->path);
  const auto [who, bits] = otherWriters(facts.mode);
  return "molven.cfg is a link, and " +
         std::string(facts.isDirectory ? "its real file lies in " : "its real file, ") +
         withFacts(distrust->path, facts) + (facts.isDirectory ? ", which" : ",") +
         " may be written by " + who +
         "; molven judges molven.cfg where its real file is. Fix: chmod " + bits + " " +
         inCommand(distrust->path) + ", or put the file itself in place of the link";
}

// molven.cfg or a directory on its way belongs to a user who neither is root nor runs the board.
Found configurationOfAnotherOwner(const Inspection& in) {
  const Distrust* distrust = distrustOf(in, Reason::OwnedByAnother);
  if (!distrust) return std::nullopt;
  const host::PathFacts facts = in.host.lookAt(distrust->path);
  const bool root = distrust->runAs == 0;  // a run by root that took no owner's identity
  return withFacts(distrust->path, facts) + " belongs to " + shownSystemText(facts.owner) +
         (root ? ", not to " : ", neither root nor ") + runsAs(in) +
         ", so that user could change molven.cfg. Fix, once you have checked what it holds: "
         "chown " +
         shownSystemText(in.user) + " " + inCommand(distrust->path) +
         ", or move the board to directories of " +
         (root ? std::string("root's") : shownSystemText(in.user) + "'s and root's") + " alone";
}

// The way to molven.cfg steps from one user's directory or link into another user's entry.
Found configurationStepIntoAnotherUser(const Inspection& in) {
  const Distrust* distrust = distrustOf(in, Reason::UnsafeStep);
  if (!distrust) return std::nullopt;
  const std::string& from = distrust->path;
  const host::PathFacts fromFacts = in.host.lookAt(from);
  const std::string file = configurationName(in);
  if (from == in.result.directory) {
    const host::PathFacts facts = in.host.lookAt(file);
    return "molven.cfg is owned by " + shownSystemText(facts.owner) + " in " +
           shownSystemText(fromFacts.owner) + "'s directory " + shownSystemText(from) +
           ", and a run made as " + shownSystemText(fromFacts.owner) +
           " reads no file another user put there. Fix" +
           (facts.owner == "root" ? "" : ", once you have checked what it holds") + ": chown " +
           shownSystemText(fromFacts.owner) + " " + inCommand(file);
  }
  if (!onBoardsWay(in, from)) {
    return "On molven.cfg's real way, " + withFacts(from, fromFacts) +
           " leads into a file, directory or link of another user, and molven never steps from "
           "one user's directory or link into another's (root's may lead anywhere). Fix: give " +
           "the link or directory to the user of what it leads to, or make molven.cfg a file of "
           "its own";
  }
  const std::string next = file.substr(0, file.find('/', from.size() + 1));
  return withFacts(from, fromFacts) + ", on the way to molven.cfg, belongs to " +
         shownSystemText(fromFacts.owner) + ", who could put another directory in place of " +
         shownSystemText(next) +
         ": molven never steps from one user's directory into another user's file, directory or "
         "link (root's may lead anywhere). Fix: chown root " +
         inCommand(from) + ", or move the board out of it";
}

// The board's owner, whose identity a run started by root takes, has no user entry.
Found ownerWithoutEntry(const Inspection& in) {
  const Distrust* distrust = distrustOf(in, Reason::OwnerUnknown);
  if (!distrust) return std::nullopt;
  const std::string owner = std::to_string(distrust->user);
  const std::string& directory = in.result.directory;
  const std::string owned =
      in.host.lookAt(directory).owner == owner ? directory : configurationName(in);
  return "The board's owner, user " + owner + ", who owns " + shownSystemText(owned) +
         ", has no entry in the user database, so a run started by root cannot take its "
         "identity. Fix: make that user (useradd -u " +
         owner + " NAME), or give the board to its user: chown -R NAME " + inCommand(directory);
}

// The board's owner as a run started by root takes it: the owner of the board's directory, or of
// molven.cfg where root owns the directory.
std::string boardOwner(const Inspection& in) {
  const std::string owner = in.host.lookAt(in.result.directory).owner;
  return owner != "root" ? owner : in.host.lookAt(configurationName(in)).owner;
}

// The switch to the board owner's identity could be undone.
Found rootKept(const Inspection& in) {
  if (!distrustOf(in, Reason::RootKept)) return std::nullopt;
  const std::string owner = shownSystemText(boardOwner(in));
  return "After the switch to the board's owner, " + owner +
         ", molven could take root back (the process was started with securebits or "
         "capabilities that keep it), so the board's owner could act as root. Start molven as "
         "root without them, or as the board's owner: runuser -u " +
         owner + " -- molven";
}

// The system refused a step of the switch to the board owner's identity.
Found identityRefused(const Inspection& in) {
  if (!distrustOf(in, Reason::IdentityRefused)) return std::nullopt;
  return "The system refused molven the identity of the board's owner, " +
         shownSystemText(boardOwner(in)) +
         ": the process may not set users and groups (a service without CAP_SETUID and "
         "CAP_SETGID, a container). Give it those capabilities, or run molven as the board's "
         "owner";
}

// ---- Files that are not files ------------------------------------------------------------------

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

// The absolute name of door `door`'s counter file when it is over a page, so that its rewrite
// needs a journal beside it; nothing otherwise.
std::optional<std::string> journaledCounter(const Inspection& in, int door) {
  std::optional<std::string> name = absoluteName(in, in.result.doors.entry(door).path);
  if (!name) return std::nullopt;
  const host::PathFacts facts = in.host.lookAt(*name);
  if (!facts.exists || facts.size <= kOnePage) return std::nullopt;
  return name;
}

// What a run does with a counter file whose rewrite has no journal.
constexpr std::string_view kLeftAsItIs =
    ": a run counts it and leaves it as it is (it reads as its count, so no use is lost), and it "
    "grows with each use until its journal can be made.";

// Door `door`'s counter file is over a page, and its directory takes no journal beside it.
Found journalWithoutRoom(const Inspection& in, int door) {
  const std::optional<std::string> name = journaledCounter(in, door);
  if (!name) return std::nullopt;
  const std::string directoryName = directoryOf(*name);
  const host::PathFacts directory = in.host.lookAt(directoryName);
  if (directory.mayWrite) return std::nullopt;
  return "Door " + std::to_string(door) + "'s counter file " + shownSystemText(*name) +
         " is over 4 KiB, so its rewrite needs a journal beside it, and " +
         withFacts(directoryName, directory) + " takes no new file from " + runsAs(in) +
         std::string(kLeftAsItIs) + " Fix: chown " + shownSystemText(in.user) + " " +
         inCommand(directoryName) + ", or chmod u+w " + inCommand(directoryName) +
         " when it is already theirs";
}

// Every name of the journal of door `door`'s counter file, over a page, holds what molven did not
// make, and the run may move none of it aside.
Found everyJournalNameTaken(const Inspection& in, int door) {
  const std::optional<std::string> name = journaledCounter(in, door);
  if (!name) return std::nullopt;
  const std::vector<std::string> taken = journalsSetAside(in.host, *name);
  if (taken.size() != static_cast<std::size_t>(host::kAlternativeNames)) return std::nullopt;
  // Where the run may move what squats the first name aside, it takes that name for its journal.
  if (in.host.probeMoveAside(*name) == host::Refusal::None) return std::nullopt;
  std::vector<std::string> owners;
  for (const std::string& path : taken) {
    std::string owner = shownSystemText(in.host.lookAt(path).owner);
    if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
  }
  return "Door " + std::to_string(door) + "'s counter file " + shownSystemText(*name) +
         " is over 4 KiB, so its rewrite needs a journal beside it, and all 8 names of its "
         "journal hold files molven did not make (owned by " +
         joined(owners) + ", named above)" + std::string(kLeftAsItIs) +
         " Remove them as the board's owner or root: rm -r " + inCommand(taken.front()) + "*";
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

// The run waited out its bound for the board's lock, and what lies at the lock's names beside
// molven.cfg tells why: a lock file others may open, which a reader holding it keeps every run out
// of; or every name taken by files of other users, so that the run locks molven.cfg itself, which
// a reader of it may lock too.
Found runLockHeld(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  const std::string& directory = in.result.directory;
  std::vector<std::string> owners;
  for (int alternative = 0; alternative < host::kAlternativeNames; ++alternative) {
    const std::string lock = directory + "/" + host::runLockName(kConfigurationFile, alternative);
    const host::PathFacts facts = in.host.lookAt(lock);
    if (!facts.exists) return std::nullopt;
    if (facts.owner == in.user && !facts.isLink) {
      if ((facts.mode & 077) == 0) return std::nullopt;  // an earlier run's lock
      return withFacts(lock, facts) +
             " is the run lock, and users other than its owner may open it: one that holds it "
             "open keeps every run out. Fix: chmod 600 " +
             inCommand(lock) + ", and end what holds it (fuser " + inCommand(lock) + ")";
    }
    if (std::find(owners.begin(), owners.end(), facts.owner) == owners.end()) {
      owners.push_back(shownSystemText(facts.owner));
    }
  }
  const std::string configuration = directory + "/" + kConfigurationFile;
  const std::string first = directory + "/" + host::runLockName(kConfigurationFile, 0);
  return "Every name of the run lock beside molven.cfg holds a file another user made (owned by " +
         joined(owners) + "), which a run may not move aside in " +
         withFacts(directory, in.host.lookAt(directory)) +
         ", so a run locks molven.cfg itself, and a reader of it held a lock on it for 10 "
         "seconds. As root, remove them and make the run lock beforehand: rm " +
         inCommand(first) + "*; install -o " + shownSystemText(in.user) + " -m 600 /dev/null " +
         inCommand(first) + " (fuser " + inCommand(configuration) + " finds the reader)";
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

Found unixLineEnds(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration) || in.lines.linesWithoutCr == 0) return std::nullopt;
  return "Lines of molven.cfg end in LF alone (" + std::to_string(in.lines.linesWithoutCr) +
         " of them, the first line " + std::to_string(in.lines.firstWithoutCr) +
         "), and a field of molven.cfg ends at CR LF or a comma, never at a lone LF, so the "
         "lines run together. Fix: sed -i 's/\\r*$/\\r/' molven.cfg";
}

Found endsInAnEmptyLine(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration) || in.lines.lines.size() < 5) return std::nullopt;
  const std::string& last = in.lines.lines.back();
  if (!isBlankLine(last) || !(in.lines.lastLineEnded || !last.empty())) return std::nullopt;
  return "Line " + std::to_string(in.lines.lines.size()) +
         ", the last of molven.cfg, is empty: it reads as a door without a counter file. Remove "
         "it, for example: sed -i '$d' molven.cfg";
}

Found doorWithoutPath(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  for (std::size_t n = 4; n < in.lines.lines.size(); ++n) {
    const std::string& line = in.lines.lines[n];
    if (isBlankLine(line) || line.find(',') != std::string::npos) continue;
    return "Line " + std::to_string(n + 1) + " of molven.cfg, \"" + shownBoardText(line) +
           "\", has no comma: each door is its name, a comma and its counter file. Add the "
           "counter file after a comma.";
  }
  return std::nullopt;
}

Found fewerThanFourLines(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration) || in.lines.lines.size() >= 4) return std::nullopt;
  return "molven.cfg has " + std::to_string(in.lines.lines.size()) +
         " lines, and its first four are the board's name, the AVATAR bulletin, the plain "
         "bulletin and the door count. Write all four (see molven(1), CONFIGURATION).";
}

Found byteOrderMark(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration) || !in.lines.byteOrderMark) return std::nullopt;
  return "molven.cfg starts with a UTF-8 byte-order mark (EF BB BF), which an editor put there: "
         "it becomes part of the board's name, so a quoted name is read unquoted and its fields "
         "shift. Fix: sed -i '1s/^\\xEF\\xBB\\xBF//' molven.cfg";
}

Found bareCommaInBoardName(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  const std::string name = in.lines.line(1);
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos || name[first] == '"' || name.find(',') == std::string::npos) {
    return std::nullopt;
  }
  return "Line 1 of molven.cfg, the board's name \"" + shownBoardText(name) +
         "\", holds a comma outside double quotes, which ends the field: every later field "
         "shifts by one. Put the name in double quotes.";
}

Found moreDoorsThanCounted(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  const std::optional<double> count = doorCountValue(in);
  const int listed = in.lines.doorLines();
  if (!count || *count < 0 || *count > kMostDoors || *count >= listed) return std::nullopt;
  return "molven.cfg lists " + std::to_string(listed) + " doors, more than its " + doorCount(in) +
         " says. Set line 4 to " + std::to_string(listed) + ".";
}

Found doorCountOutOfRange(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  const std::optional<double> count = doorCountValue(in);
  if (!count || (*count >= -0.5 && *count < kMostDoors + 0.5)) return std::nullopt;
  return "The " + doorCount(in) +
         " is out of range: a board has 0 to 16383 doors. Set line 4 to the number of doors listed "
         "(" +
         std::to_string(in.lines.doorLines()) + ").";
}

Found doorCountNotANumber(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration) || doorCountValue(in)) return std::nullopt;
  return "The " + doorCount(in) +
         " is no number molven reads. Set line 4 to the number of doors listed (" +
         std::to_string(in.lines.doorLines()) + ").";
}

Found fewerDoorsThanCounted(const Inspection& in) {
  if (!stopsIn(in, Stage::Counter)) return std::nullopt;
  const int door = progressOf(in).door();
  if (!in.result.doors.entry(door).path.empty()) return std::nullopt;
  return "Door " + std::to_string(door) + " has no line in molven.cfg: its " + doorCount(in) +
         " is more than the " + std::to_string(in.lines.doorLines()) +
         " doors listed. Set line 4 to " + std::to_string(in.lines.doorLines()) + ", or add door " +
         std::to_string(door) + "'s line.";
}

Found unreadableCounter(const Inspection& in) {
  if (!stopsIn(in, Stage::Counter)) return std::nullopt;
  const int door = progressOf(in).door();
  return "Door " + std::to_string(door) + "'s counter file \"" +
         shownBoardText(in.result.doors.entry(door).path) +
         "\" holds something that is no count: each use must add a number and a line end "
         "(printf '1\\r\\n' >>FILE). Mend or empty the file.";
}

Found nameTooLong(const Inspection& in) {
  if (!stopsIn(in, Stage::PlainBulletin)) return std::nullopt;
  const int doors = static_cast<int>(in.result.doors.entries.size()) - 1;
  for (int door = 1; door <= doors; ++door) {
    const std::size_t length = in.result.doors.entry(door).name.size();
    if (length <= kLongestName) continue;
    return "Door " + std::to_string(door) + "'s name " + doorName(in, door) + " is " +
           std::to_string(length) + " bytes; the most is " + std::to_string(kLongestName) +
           ", so that its row keeps the columns of the bulletin. Shorten it in molven.cfg.";
  }
  return std::nullopt;
}

Found emptyBulletinPath(const Inspection& in) {
  const std::optional<Text> file = fileAtStop(in);
  if (stopsIn(in, Stage::Counter) || !file || !file->empty()) return std::nullopt;
  const bool plain = !stopsIn(in, Stage::AvatarBulletin);
  return std::string("The ") +
         (plain ? "plain bulletin's path (line 3"
                : "AVATAR bulletin's "
                  "path (line 2") +
         " of molven.cfg) is empty. Write the bulletin's path there.";
}

Found sameBulletinTwice(const Inspection& in) {
  if (!stopsIn(in, Stage::AvatarBulletin)) return std::nullopt;
  return std::string(
      "Lines 2 and 3 of molven.cfg name one file for both bulletins, and the plain bulletin is "
      "still open when the AVATAR bulletin is written. Give each bulletin a file of its own.");
}

// ---- Warnings
// ------------------------------------------------------------------------------------

Found utf8Names(const Inspection& in) {
  const int doors = static_cast<int>(in.result.doors.entries.size()) - 1;
  std::string named;
  const auto note = [&named](const Text& text, const std::string& what) {
    if (!isUtf8BeyondAscii(text) || text.find("\xEF\xBB\xBF") != Text::npos || !named.empty()) {
      return;
    }
    named = what + " \"" + shownSystemText(text) +
            "\" is UTF-8 text, and callers see code page "
            "437: \"" +
            shownBoardText(text) + "\"";
  };
  note(in.result.configuration.boardName, "The board's name");
  for (int door = 1; door <= doors; ++door) {
    note(in.result.doors.entry(door).name, "Door " + std::to_string(door) + "'s name");
  }
  if (named.empty()) return std::nullopt;
  return named +
         ". Make molven.cfg code page 437: iconv -f UTF-8 -t CP437//TRANSLIT molven.cfg "
         ">molven.cfg.437 && mv molven.cfg.437 molven.cfg";
}

// What `find` says of each door whose counter file a run counts, one warning after another.
Found ofEachCountedDoor(const Inspection& in, Found (*find)(const Inspection&, int door)) {
  const int doors = std::min(doorsToHandle(in.result.configuration),
                             static_cast<int>(in.result.doors.entries.size()) - 1);
  std::string found;
  for (int door = 1; door <= doors; ++door) {
    if (!summed(in.result, door)) continue;
    if (const Found one = find(in, door)) found += (found.empty() ? "" : "\nNote: ") + *one;
  }
  return found.empty() ? std::nullopt : Found(found);
}

Found longCountersWithoutRoom(const Inspection& in) {
  return ofEachCountedDoor(in, journalWithoutRoom);
}

Found longCountersWithEveryJournalNameTaken(const Inspection& in) {
  return ofEachCountedDoor(in, everyJournalNameTaken);
}

// The path of what squats the first of the names `ownName` gives beside `beside`, where a run
// would move it aside: no file of molven's own is at any of them, something else is at the first,
// and the run may move things aside there.
template <class OwnName>
std::optional<std::string> squattedFirstName(const Inspection& in, const std::string& beside,
                                             OwnName ownName) {
  std::string directory;
  std::string name;
  std::vector<host::EntryFacts> facts;
  if (in.host.placeBeside(beside, directory, name) != host::Refusal::None) return std::nullopt;
  std::vector<std::string> names;
  for (int alternative = 0; alternative < host::kAlternativeNames; ++alternative) {
    names.push_back(ownName(name, alternative));
  }
  if (in.host.lookBeside(beside, names, facts) != host::Refusal::None || facts.empty()) {
    return std::nullopt;
  }
  const bool ownFound = std::any_of(facts.begin(), facts.end(), [&in](const host::EntryFacts& f) {
    return f.isRegularFile && f.links == 1 && f.owner == in.host.effectiveUser();
  });
  if (ownFound || !facts.front().exists || in.host.probeMoveAside(beside) != host::Refusal::None) {
    return std::nullopt;
  }
  return directory + "/" + names.front();
}

// What a run would move aside: what squats the first name of the run lock, or of the journal of a
// counter file over 4 KiB, where the run may move it (a directory of the run's user, or as root).
Found movedAsideByARun(const Inspection& in) {
  std::vector<std::string> moved;
  const auto note = [&](const std::string& beside, auto ownName) {
    if (const auto path = squattedFirstName(in, beside, ownName)) {
      moved.push_back(shownSystemText(*path));
    }
  };
  note(in.result.directory + "/" + kConfigurationFile,
       [](const std::string& n, int a) { return host::runLockName(n, a); });
  for (std::size_t door = 1; door < in.result.doors.entries.size(); ++door) {
    const std::optional<std::string> path =
        absoluteName(in, in.result.doors.entry(static_cast<int>(door)).path);
    if (!path || in.host.lookAt(*path).size <= kOnePage) continue;
    note(*path, [](const std::string& n, int a) { return host::journalName(n, a); });
  }
  if (moved.empty()) return std::nullopt;
  return "A run moves aside what lies at " + joined(moved) +
         ", which molven did not make, to a name of its own beside it (the name followed by "
         ".molven-set-aside- and six random characters), every byte kept, and takes the name";
}

Found doorCountDiffers(const Inspection& in) {
  const std::optional<Failure> failure =
      in.result.failure ? std::optional(in.result.failure->failure()) : std::nullopt;
  if (failure == Failure::SubscriptOutOfRange || failure == Failure::BadFileNameOrNumber ||
      !in.lines.read || in.lines.lines.size() < 4) {
    return std::nullopt;
  }
  const std::optional<double> count = doorCountValue(in);
  const int listed = in.lines.doorLines();
  if (!count || *count == listed) return std::nullopt;
  return "The " + doorCount(in) + " differs from the " + std::to_string(listed) +
         " doors listed after it; a run handles as many doors as the count says. Set line 4 to " +
         std::to_string(listed) + ".";
}

// ---- How a run reads a counter file ------------------------------------------------------------

using EndsRead = host::DryRunHost::EndsRead;

// How many doors' counter files the run summed: those before the door it stops at, or all it
// handles once it passed them.
int doorsSummed(const Inspection& in) {
  const Progress& progress = progressOf(in);
  const int entries = static_cast<int>(in.result.doors.entries.size()) - 1;
  switch (progress.stage()) {
    case Stage::Configuration:
    case Stage::SharedFiles:
    case Stage::HistoryFile: return 0;
    case Stage::Counter: return in.result.failure ? progress.door() - 1 : entries;
    default: return std::min(doorsToHandle(in.result.configuration), entries);
  }
}

// What the run read of door `door`'s counter file, or nothing where it held no file.
const EndsRead* endsOf(const Inspection& in, int door) {
  const std::optional<std::string> name = absoluteName(in, in.result.doors.entry(door).path);
  if (!name) return nullptr;
  const auto it = in.result.countersRead.find(*name);
  return it == in.result.countersRead.end() ? nullptr : &it->second;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The offset in the file of the first digit of `bytes` (which start at `offset`) with a 0x00
// before or after it, or nothing.
std::optional<std::uint64_t> digitBesideZero(std::string_view bytes, std::uint64_t offset) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (!isDigit(bytes[at])) continue;
    if ((at > 0 && bytes[at - 1] == '\0') || (at + 1 < bytes.size() && bytes[at + 1] == '\0')) {
      return offset + at;
    }
  }
  return std::nullopt;
}

// The absolute name of door `door`'s counter file, which the run held: it has one.
std::string counterName(const Inspection& in, int door) {
  return *absoluteName(in, in.result.doors.entry(door).path);
}

// "Door N's counter file NAME", for a sentence.
std::string counterOf(const Inspection& in, int door) {
  return "Door " + std::to_string(door) + "'s counter file " +
         shownSystemText(counterName(in, door));
}

// "; a run would count C from it now", the count the check found for door `door`.
std::string countedNow(const Inspection& in, int door) {
  return "; a run would count " + Text(recordForm(in.result.doors.entry(door).count)) +
         " from it now";
}

// `command` run on a copy of counter file `name`, the result put back into the file itself (so it
// keeps its owner, mode and inode).
std::string inPlace(const std::string& command, const std::string& name) {
  return command + " " + name + " >" + name + ".new && cat " + name + ".new >" + name + " && rm " +
         name + ".new";
}

// A counter file a Windows door wrote in UTF-16, which the counting rules read as plain text. A
// file that
// starts with a byte-order mark is UTF-16 throughout; 0x00 bytes after plain lines are uses
// appended in UTF-16, whose ASCII characters are plain text once the 0x00 bytes and marks go.
Found utf16Counter(const Inspection& in, int door, const EndsRead& ends) {
  const bool marked = ends.head.starts_with("\xFF\xFE") || ends.head.starts_with("\xFE\xFF");
  if (!marked && !digitBesideZero(ends.head, 0) && !digitBesideZero(ends.tail, ends.tailOffset)) {
    return std::nullopt;
  }
  const std::string name = inCommand(counterName(in, door));
  return counterOf(in, door) + " is UTF-16 text, as a Windows door may write it (it " +
         (marked ? "starts with a UTF-16 byte-order mark" : "holds 0x00 bytes beside its digits") +
         "), and the counting rules read plain text: a byte-order mark or a 0x00 is no part of a "
         "number, so a number may be lost or read as another" +
         countedNow(in, door) + ". Convert it in place: " +
         (marked ? inPlace("iconv -f UTF-16 -t ASCII", name)
                 : inPlace(R"(tr -d '\000\376\377' <)", name)) +
         "; and set the door to write plain ASCII text";
}

// A counter file that holds a Ctrl-Z, where a run stops reading it.
Found ctrlZCounter(const Inspection& in, int door, const EndsRead& ends) {
  std::size_t at = ends.head.find('\x1A');
  std::uint64_t offset = at;
  if (at == std::string::npos) {
    at = ends.tail.find('\x1A');
    if (at == std::string::npos) return std::nullopt;
    offset = ends.tailOffset + at;
  }
  const std::string name = inCommand(counterName(in, door));
  return counterOf(in, door) + " holds the byte 0x1A (Ctrl-Z, an end-of-file mark) at byte " +
         std::to_string(offset) +
         ", where a run stops reading it: what follows it, and each use a door appends after "
         "it, is never counted, and the rewrite drops it" +
         countedNow(in, door) +
         ". Make the door append no Ctrl-Z, and remove it: " + inPlace("tr -d '\\032' <", name);
}

// A counter file whose last use has no line end, so the next use's number runs into it.
Found unendedCounter(const Inspection& in, int door, const EndsRead& ends) {
  const std::string& tail = ends.tail;
  if (tail.empty() || tail.find('\x1A') != std::string::npos ||
      (!isDigit(tail.back()) && tail.back() != '.')) {
    return std::nullopt;
  }
  const std::size_t start = tail.find_last_of("\r\n, \t");
  const std::string last = tail.substr(start == std::string::npos ? 0 : start + 1);
  const std::string name = inCommand(counterName(in, door));
  return counterOf(in, door) + " ends without a line end after its last number (\"" +
         shownBoardText(last) +
         "\"), so the next use's number runs into it (\"1\" and then "
         "\"1\" read as 11)" +
         countedNow(in, door) + ". End it: printf '\\r\\n' >>" + name +
         ", and make the door end each use with a line end (printf '1\\r\\n')";
}

// The Note of `shape` for the counter files the run summed: its sentence for the first it finds,
// and the doors of the others.
Found everyCounter(const Inspection& in, Found (*shape)(const Inspection&, int, const EndsRead&)) {
  Found first;
  std::vector<std::string> others;
  for (int door = 1; door <= doorsSummed(in); ++door) {
    const EndsRead* ends = endsOf(in, door);
    if (!ends) continue;
    Found found = shape(in, door, *ends);
    if (!found) continue;
    if (first) {
      others.push_back(std::to_string(door));
    } else {
      first = std::move(found);
    }
  }
  if (!first || others.empty()) return first;
  return *first + ". The same holds for door" + (others.size() == 1 ? " " : "s ") + joined(others);
}

Found utf16Counters(const Inspection& in) { return everyCounter(in, utf16Counter); }
Found ctrlZCounters(const Inspection& in) { return everyCounter(in, ctrlZCounter); }
Found unendedCounters(const Inspection& in) { return everyCounter(in, unendedCounter); }

// ---- Files a run makes
// ---------------------------------------------------------------------------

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

// ---- How a run reads molven.cfg ----------------------------------------------------------------

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A field of molven.cfg the run took that holds a UTF-8 byte-order mark: callers and the file
// system see its bytes.
Found byteOrderMarkInAField(const Inspection& in) {
  if (stopsIn(in, Stage::Configuration)) return std::nullopt;
  const Configuration& configuration = in.result.configuration;
  std::vector<std::pair<std::string, Text>> fields = {
      {"The board's name", configuration.boardName},
      {"The AVATAR bulletin's path", configuration.avatarBulletinPath},
      {"The plain bulletin's path", configuration.plainBulletinPath}};
  for (std::size_t door = 1; door < in.result.doors.entries.size(); ++door) {
    const DoorEntry& entry = in.result.doors.entries[door];
    fields.emplace_back("Door " + std::to_string(door) + "'s name", entry.name);
    fields.emplace_back("Door " + std::to_string(door) + "'s counter file", entry.path);
  }
  for (std::size_t field = 0; field < fields.size(); ++field) {
    const auto& [what, text] = fields[field];
    if (text.find(kUtf8ByteOrderMark) == std::string::npos) continue;
    const int line = lineHolding(in, text, 1);
    const std::string where = field == 0 && in.lines.byteOrderMark ? "first in molven.cfg"
                              : line > 0 ? "on line " + std::to_string(line) + " of molven.cfg"
                                         : "in molven.cfg";
    return what + " \"" + shownBoardText(text) +
           "\" holds a UTF-8 byte-order mark (EF BB BF, shown as \u2229\u2557\u2510), which an "
           "editor put " +
           where +
           ": a run takes its bytes as they are, so callers see them, and a path with them names "
           "another file. Fix: sed -i 's/\\xEF\\xBB\\xBF//g' molven.cfg";
  }
  return std::nullopt;
}

// Lines of molven.cfg a run reads that end in LF alone: a field goes on into the next line.
Found loneLineFeeds(const Inspection& in) {
  if (stopsIn(in, Stage::Configuration) || in.lines.linesWithoutCr == 0) return std::nullopt;
  const int first = in.lines.firstWithoutCr;
  return "Line " + std::to_string(first) + " of molven.cfg ends in LF alone (" +
         std::to_string(in.lines.linesWithoutCr) +
         (in.lines.linesWithoutCr == 1 ? " line does" : " lines do") +
         "), and a lone LF ends no field of molven.cfg: its last field goes on into the next line, "
         "and a line added after it runs into it. Fix: sed -i 's/\\r*$/\\r/' molven.cfg";
}

// ---- The table ---------------------------------------------------------------------------------

using enum Failure;

// What the start-up failure, which is no failure of a run, means.
constexpr std::string_view kStartupFailureMeaning =
    "molven found no memory outside a run: before the run could start, or for what --check shows "
    "once its run has ended. It writes CR LF, \"Out of memory\" and CR LF, with no module or "
    "address, and exits with status 1. Free memory, or raise the service's memory limit "
    "(MemoryMax=).";

// clang-format off
constexpr std::array kCauses = {
    CauseRow{OutOfData, "Reading past the end of a program's built-in data; molven reads none, "
             "so a run never raises it."},
    CauseRow{IllegalFunctionCall, "A value outside what an operation takes: a field of molven.cfg "
             "or of a counter file over 32,766 bytes, or a door name over 27 bytes, which a "
             "bulletin row cannot take."},
    CauseRow{IllegalFunctionCall, "A door name longer than 27 bytes: shorten it in molven.cfg.",
             nameTooLong},
    CauseRow{Overflow, "A number too large: one in a counter file too large for a count, a door "
             "count outside -32768 to 32767, or a sum beyond the range of a count."},
    CauseRow{Overflow, "The door count on line 4 out of range: set it to the number of doors.",
             doorCountOutOfRange},
    CauseRow{OutOfMemory, "No memory for a buffer or the door table. Free memory, or raise the "
             "service's memory limit (MemoryMax=)."},
    CauseRow{SubscriptOutOfRange, "The door count is below 0 or above 16383, or molven.cfg lists "
             "more doors than its door count (line 4) says; often a field shifted by a comma, a "
             "byte-order mark or lost line ends."},
    CauseRow{SubscriptOutOfRange, "A UTF-8 byte-order mark first in molven.cfg (a Windows "
             "editor): remove it with sed -i '1s/^\\xEF\\xBB\\xBF//' molven.cfg.", byteOrderMark},
    CauseRow{SubscriptOutOfRange, "A comma in the board's name without double quotes around it: "
             "quote the name.", bareCommaInBoardName},
    CauseRow{SubscriptOutOfRange, "A door count below the doors listed (a door just added): set "
             "line 4 to the number of doors.", moreDoorsThanCounted},
    CauseRow{SubscriptOutOfRange, "A door count below 0 or above 16383: set line 4 to the number "
             "of doors.", doorCountOutOfRange},
    CauseRow{TypeMismatch, "A number with a % or & type character that does not fit it: the door "
             "count on line 4, or a line of a counter file."},
    CauseRow{TypeMismatch, "A door count that is no number: set line 4 to the number of doors.",
             doorCountNotANumber},
    CauseRow{TypeMismatch, "A counter file line that is no number: each use appends a number and "
             "a line end.", unreadableCounter},
    CauseRow{OutOfStringSpace, "No memory for a text. Free memory."},
    CauseRow{DeviceTimeout, "An MS-DOS critical error with no counterpart here; a run on Linux "
             "never raises it."},
    CauseRow{DeviceFault, "An MS-DOS critical error with no counterpart here; a run on Linux never "
             "raises it."},
    CauseRow{OutOfPaper, "An MS-DOS critical error with no counterpart here; a run on Linux never "
             "raises it."},
    CauseRow{BadFileNameOrNumber, "An empty path: the door count (line 4) is above the doors "
             "listed, or a bulletin's line is empty; or a door past 255."},
    CauseRow{BadFileNameOrNumber, "A door count above the doors listed: set line 4 to the number "
             "of doors, or add the door's line.", fewerDoorsThanCounted},
    CauseRow{BadFileNameOrNumber, "An empty bulletin path on line 2 or 3: write the path.",
             emptyBulletinPath},
    CauseRow{FileNotFound, "A file the run reads does not exist: molven.cfg in the board's "
             "directory, or a counter file (a run makes none)."},
    CauseRow{FileNotFound, "A molven.cfg by another name, such as MOLVEN.CFG from a DOS board: "
             "rename it molven.cfg.", configurationNearName},
    CauseRow{FileNotFound, "No molven.cfg where molven runs: run it in the board's directory, or "
             "with -C DIR.", missingConfiguration},
    CauseRow{FileNotFound, "A counter path with a typo, or in another case, beside the door's "
             "own counter file: correct the line of molven.cfg (make a new file only where no "
             "name near it exists).", counterNearName},
    CauseRow{FileNotFound, "A counter file not made yet, with no name near it: touch it as the "
             "board's owner.", missingCounter},
    CauseRow{BadFileMode, "The history file (--history) holds something other than molven's door "
             "history, which a run never writes to; nothing else on Linux raises it."},
    CauseRow{BadFileMode, "A history file that is no door history: give --history a file of its "
             "own.", foreignHistory},
    CauseRow{FileAlreadyOpen, "Two of the run's files are one file: one counter file for two "
             "doors, a counter file or a bulletin that is molven.cfg or a counter file, or both "
             "bulletins naming one file. Give each its own file."},
    CauseRow{FileAlreadyOpen, "Both bulletins named as one file: give each its own.",
             sameBulletinTwice},
    CauseRow{DeviceIOError, "An input/output error of the disk or a device. Look at the system's "
             "log for the disk (journalctl -k)."},
    CauseRow{DiskFull, "No room, or past the file-size limit, for a rewritten file or a bulletin. "
             "Free space there (df shows it)."},
    CauseRow{InputPastEndOfFile, "molven.cfg ends in the middle of its fields: fewer than four "
             "fields, a door name with no path (often from lines with LF alone, as a Unix editor "
             "writes them), or an empty or blank last line; or a counter file whose last line is "
             "only spaces, with no line end."},
    CauseRow{InputPastEndOfFile, "Lines of molven.cfg with LF alone: give them CR LF with "
             "sed -i 's/\\r*$/\\r/' molven.cfg.", unixLineEnds},
    CauseRow{InputPastEndOfFile, "Fewer than the four lines before the doors: write them.",
             fewerThanFourLines},
    CauseRow{InputPastEndOfFile, "An empty line last in molven.cfg: remove it.",
             endsInAnEmptyLine},
    CauseRow{InputPastEndOfFile, "A door line without a comma and counter file: add them.",
             doorWithoutPath},
    CauseRow{BadFileName, "A path that breaks the name rules of molven.cfg: a character such as + "
             "or ;, or a name part too long. Rename the file and its line."},
    CauseRow{TooManyFiles, "No file handle left (the limit ulimit -n shows), or the directory "
             "takes no new entry. Raise the limit, or make room in the directory."},
    CauseRow{DeviceUnavailable, "A drive letter, or a device that does not exist here (COM1:, "
             "LPT1:, PIPE:), a FIFO that nothing reads named as a bulletin, or a socket named as "
             "a counter file. Name a file instead."},
    CauseRow{DeviceUnavailable, "A socket as a counter file, or a FIFO as a bulletin: put a file "
             "in its place.", notAFile},
    CauseRow{PermissionDenied, "A file is held or cannot be written: an earlier run of the board "
             "still held it after 10 seconds (its run lock, .molven.cfg.molven-lock), a file is "
             "locked or busy, or the file is on a read-only file system. Let the other run end, "
             "or find what holds the file (fuser FILE)."},
    CauseRow{PermissionDenied, "The run lock held by a reader: a lock file others may open "
             "(chmod 600 it), or every lock name taken by other users' files in a directory of "
             "root's (remove them as root, and make the lock file beforehand).", runLockHeld},
    CauseRow{PermissionDenied, "A file on a read-only mount: mount it read-write, or with systemd "
             "add ReadWritePaths= for it.", readOnlyMount},
    CauseRow{PermissionDenied, "A bulletin or a history not made yet, in a directory on a "
             "read-only mount: mount it read-write, or with systemd add ReadWritePaths= for the "
             "directory.", readOnlyMountForNewFile},
    CauseRow{DiskNotReady, "An MS-DOS critical error with no counterpart here; a run on Linux "
             "never raises it."},
    CauseRow{DiskMediaError, "An MS-DOS critical error with no counterpart here; a run on Linux "
             "never raises it."},
    CauseRow{PathFileAccessError, "molven may not do what it needs with a file, or will not "
             "trust it: molven.cfg or a directory on its real path (from /, links followed) "
             "belongs to a user other than root and the one who runs the board, or others may "
             "write it (sticky directories excepted); the board's owner has no entry in the user "
             "database, or the switch to its identity could take root back; the run's user may "
             "not read, write or reach a counter file or a bulletin, or a link leads into another "
             "user's files; or a counter file is a FIFO or a device."},
    CauseRow{PathFileAccessError, "molven.cfg, the board directory or a directory above it "
             "writable by its group or by others: chmod go-w it.", configurationOthersMayWrite},
    CauseRow{PathFileAccessError, "molven.cfg a link to a file in a directory others may write: "
             "chmod go-w that directory, or put the file in place of the link.",
             configurationLinkToWhereOthersWrite},
    CauseRow{PathFileAccessError, "molven.cfg made by another user (root, through sudo) in the "
             "owner's directory, or a directory above the board of a user's: chown molven.cfg to "
             "the directory's owner, or that directory to root.",
             configurationStepIntoAnotherUser},
    CauseRow{PathFileAccessError, "molven.cfg or the board directory owned by neither root nor "
             "the user who runs the board: chown it once checked, or move the board.",
             configurationOfAnotherOwner},
    CauseRow{PathFileAccessError, "A board owner with no entry in the user database: make the "
             "user, or chown the board to one.", ownerWithoutEntry},
    CauseRow{PathFileAccessError, "A run started by root that could take root back after the "
             "switch to the board's owner: start it without such securebits or capabilities.",
             rootKept},
    CauseRow{PathFileAccessError, "The system refusing the switch to the board owner's identity "
             "(no CAP_SETUID or CAP_SETGID): give molven them, or run it as the owner.",
             identityRefused},
    CauseRow{PathFileAccessError, "A counter file that is a FIFO or a device: put an empty file "
             "in its place, or name a file.", notAFile},
    CauseRow{PathFileAccessError, "A file or a directory on its way that the run's user may not "
             "read, write or enter: chown it to the board's owner, or chmod it.", refusedRights},
    CauseRow{PathFileAccessError, "A bulletin or the history made by another user (a door user, "
             "root) where the run writes it: remove the bulletin, or chown the history to the "
             "board's owner.", fileOfAnotherUser},
    CauseRow{PathNotFound, "A directory of a path does not exist, or the current directory was "
             "removed. Make it with mkdir -p."},
    CauseRow{PathNotFound, "A directory named with a typo, or in another case, beside the one "
             "meant: correct the line of molven.cfg or --history (make a new directory only where "
             "no name near it exists).", directoryNearName},
    CauseRow{PathNotFound, "A missing directory, with no name near it: mkdir -p it as the board's "
             "owner.", missingPart},
    CauseRow{Unprintable, "The text of any number without one of its own; a run never ends with "
             "it."},
    CauseRow{std::nullopt, "A board name or door name in UTF-8: callers see code page 437; "
             "convert molven.cfg with iconv -f UTF-8 -t CP437//TRANSLIT.", utf8Names},
    CauseRow{std::nullopt, "A door count that differs from the doors listed.", doorCountDiffers},
    CauseRow{std::nullopt, "A counter file in UTF-16, which a run reads byte by byte: convert it "
             "with iconv -f UTF-16 -t ASCII, and set the door to write plain text.",
             utf16Counters},
    CauseRow{std::nullopt, "A Ctrl-Z (0x1A) in a counter file, where a run stops reading it: make "
             "the door append none, and remove it.", ctrlZCounters},
    CauseRow{std::nullopt, "A counter file whose last number has no line end, so the next use runs "
             "into it: printf '\r\n' >>FILE, and fix the door.", unendedCounters},
    CauseRow{std::nullopt, "A UTF-8 byte-order mark in a field of molven.cfg a run takes: remove "
             "it with sed -i 's/\xEF\xBB\xBF//g' molven.cfg.", byteOrderMarkInAField},
    CauseRow{std::nullopt, "A bulletin or a history not made yet beside a file of a name near "
             "its own: correct the line of molven.cfg or --history.", newFileNearName},
    CauseRow{std::nullopt, "A line of molven.cfg a run reads that ends in LF alone: give it CR LF "
             "with sed -i 's/\r*$/\r/' molven.cfg.", loneLineFeeds},
    CauseRow{std::nullopt, "A counter file over 4 KiB in a directory that takes no new file from "
             "the run's user, so no journal: it is counted and left as it is.",
             longCountersWithoutRoom},
    CauseRow{std::nullopt, "Every journal name of a counter file over 4 KiB taken by files molven "
             "did not make: it is counted and left as it is.",
             longCountersWithEveryJournalNameTaken},
    CauseRow{std::nullopt, "What squats a name of molven's own in a directory of the run's user: "
             "a run moves it aside.", movedAsideByARun},
};
// clang-format on

}  // namespace

std::span<const CauseRow> causeTable() { return kCauses; }

std::string checkExplanation(const CheckResult& result, host::Host& host) {
  Inspection in{result, host, {}, host.userName()};
  in.lines = readConfigurationLines(host, result.directory + "/" + kConfigurationFile);
  std::string text;
  if (result.failure) {
    const Failure failure = result.failure->failure();
    std::string_view meaning;
    for (const CauseRow& row : kCauses) {
      if (row.failure != failure) continue;
      if (!row.find) {
        meaning = row.usual;
      } else if (Found found = row.find(in)) {
        text = "Why: " + *found + "\n";
        break;
      }
    }
    if (text.empty()) text = "Why: " + std::string(meaning) + "\n";
  }
  for (const CauseRow& row : kCauses) {
    if (row.failure) continue;
    if (Found found = row.find(in)) text += "Note: " + *found + "\n";
  }
  return text;
}

std::string failureExplanation(int number) {
  if (number == kStartupStatus) {
    return "Failure 1, \"Out of memory\": " + std::string(kStartupFailureMeaning) + "\n";
  }
  std::string text;
  for (const CauseRow& row : kCauses) {
    if (!row.failure || static_cast<int>(*row.failure) != number) continue;
    if (!row.find) {
      text = "Failure " + std::to_string(number) + ", \"" + failureText(number) +
             "\": " + std::string(row.usual) + "\n";
    } else {
      if (text.find("\nUsual causes") == std::string::npos) text += "Usual causes and fixes:\n";
      text += "  - " + std::string(row.usual) + "\n";
    }
  }
  if (text.empty()) return text;
  return text + "molven --check -C DIR names the cause on the board in DIR.\n";
}

}  // namespace molven
