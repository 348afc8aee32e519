#include "app/causes/trust_causes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/causes/inspection.h"
#include "app/shown_text.h"
#include "board/configuration_file.h"
#include "counters/rewrite_in_place.h"
#include "host/own_file_names.h"
#include "run/own_file.h"

namespace molven {
namespace {

using enum Failure;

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

// The path of what squats the first of the names `ownName` gives beside `beside`, where a run
// would move it aside: no file of molven's own is at any of them, something else is at the first,
// and the run may move things aside there.
template <class OwnName>
std::optional<std::string> squattedFirstName(const Inspection& in, const std::string& beside,
                                             OwnName ownName) {
  std::unique_ptr<host::Directory> directory;
  std::vector<host::EntryFacts> facts;
  if (in.host.directoryBeside(beside, directory) != host::Refusal::None) return std::nullopt;
  std::vector<std::string> names;
  for (int alternative = 0; alternative < host::kAlternativeNames; ++alternative) {
    names.push_back(ownName(directory->targetName(), alternative));
  }
  if (directory->look(names, facts) != host::Refusal::None || facts.empty()) {
    return std::nullopt;
  }
  const bool ownFound = std::any_of(facts.begin(), facts.end(), [&in](const host::EntryFacts& f) {
    return isOwnFile(f, in.host.effectiveUser());
  });
  if (ownFound || !facts.front().exists || directory->probeMoveAside() != host::Refusal::None) {
    return std::nullopt;
  }
  return directory->path() + "/" + names.front();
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

}  // namespace

// clang-format off
const CauseRow kRunLockHeld{
    PermissionDenied,
    "The run lock held by a reader: a lock file others may open (chmod 600 it), or every lock "
    "name taken by other users' files in a directory of root's (remove them as root, and make the "
    "lock file beforehand).",
    runLockHeld};
const CauseRow kConfigurationOthersMayWrite{
    PathFileAccessError,
    "molven.cfg, the board directory or a directory above it writable by its group or by others: "
    "chmod go-w it.",
    configurationOthersMayWrite};
const CauseRow kConfigurationLinkToWhereOthersWrite{
    PathFileAccessError,
    "molven.cfg a link to a file in a directory others may write: chmod go-w that directory, or "
    "put the file in place of the link.",
    configurationLinkToWhereOthersWrite};
const CauseRow kConfigurationStepIntoAnotherUser{
    PathFileAccessError,
    "molven.cfg made by another user (root, through sudo) in the owner's directory, or a "
    "directory above the board of a user's: chown molven.cfg to the directory's owner, or that "
    "directory to root.",
    configurationStepIntoAnotherUser};
const CauseRow kConfigurationOfAnotherOwner{
    PathFileAccessError,
    "molven.cfg or the board directory owned by neither root nor the user who runs the board: "
    "chown it once checked, or move the board.",
    configurationOfAnotherOwner};
const CauseRow kOwnerWithoutEntry{
    PathFileAccessError,
    "A board owner with no entry in the user database: make the user, or chown the board to one.",
    ownerWithoutEntry};
const CauseRow kRootKept{
    PathFileAccessError,
    "A run started by root that could take root back after the switch to the board's owner: start "
    "it without such securebits or capabilities.",
    rootKept};
const CauseRow kIdentityRefused{
    PathFileAccessError,
    "The system refusing the switch to the board owner's identity (no CAP_SETUID or CAP_SETGID): "
    "give molven them, or run it as the owner.",
    identityRefused};
const CauseRow kMovedAsideByARun{
    std::nullopt,
    "What squats a name of molven's own in a directory of the run's user: a run moves it aside.",
    movedAsideByARun};
// clang-format on

}  // namespace molven
