/*
 * Suggests what a missing name was probably meant to be, by listing its directory and dropping
 * what the board already names, what molven.cfg could not name and what is of the wrong kind. The
 * survivors are ranked by nearness and returned as absolute names, which the second function puts
 * into a sentence. An empty result means there is nothing to suggest, and callers test for it
 * before they ask for the sentence.
 */
#include "app/causes/near_entries.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/near_names.h"
#include "app/shown_text.h"
#include "board/configuration_file.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

constexpr std::size_t kMostNearNames = 3;

// Every file the board names, as absolute names: molven.cfg, both bulletins, each door's counter
// file and the history.
std::vector<std::string> boardFiles(const Inspection& in) {
  const Configuration& configuration = in.result.configuration;
  std::vector<Text> paths = {configuration.avatarBulletinPath, configuration.plainBulletinPath};
  // Doors count from 1, so entry 0 is skipped.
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
  // Only whether the call throws matters; the resulting path is dropped.
  try {
    canonicalPath(name, directory, Where::current());
    return true;
  } catch (const RunFailure&) {
    return false;
  }
}

}  // namespace

std::vector<std::string> nearEntries(const Inspection& in, const std::string& directory,
                                     const std::string& missing, NearKind kind) {
  const bool directories = kind == NearKind::Directory;
  std::vector<std::string> names;
  if (in.host.namesIn(directory, names) != host::Refusal::None) return {};
  std::sort(names.begin(), names.end());  // equally near names in byte order
  const std::vector<std::string> named = boardFiles(in);
  // Without this the root would give names such as "//data", which would not match the board's own
  // "/data".
  const std::string prefix = directory == "/" ? std::string() : directory;
  std::vector<std::string> kept;
  std::vector<bool> files;
  for (const std::string& name : names) {
    const std::string full = prefix + "/" + name;
    // The tests on the name alone come first, so only entries that pass them are looked at on
    // disk.
    if (nearnessOf(missing, name, true) == Nearness::Far || !namePathsTake(name, directory) ||
        std::find(named.begin(), named.end(), full) != named.end()) {
      continue;
    }
    const host::PathFacts facts = in.host.lookAt(full);
    // A link counts as a possible directory whatever it leads to.
    const bool kindWanted = directories ? facts.isDirectory || facts.isLink : !facts.isDirectory;
    if (!kindWanted) continue;
    kept.push_back(name);
    // Stays in step with kept, one flag for each name, as both go to nearestNames together.
    files.push_back(kind == NearKind::CounterFile);
  }
  std::vector<std::string> nearest = nearestNames(missing, kept, files, kMostNearNames);
  for (std::string& name : nearest) name = prefix + "/" + name;
  return nearest;
}

std::string nearSentence(const std::string& namer, const std::vector<std::string>& near,
                         bool files) {
  std::string names;
  for (std::size_t n = 0; n < near.size(); ++n) {
    // Three names read "A, B and C", two read "A and B".
    names += (n == 0 ? "" : n + 1 == near.size() ? " and " : ", ") + shownSystemText(near[n]);
  }
  const bool one = near.size() == 1;
  const std::string unnamed =
      files ? std::string(", and no other path of the board names ") + (one ? "it" : "them") : "";
  // A namer that starts with "--" is the --history option, so there is no line of molven.cfg to
  // correct.
  return namer + "; " + names + (one ? " exists" : " exist") + unnamed + ": correct the " +
         (namer.starts_with("--") ? "option" : "line");
}

}  // namespace molven
