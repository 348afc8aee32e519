/*
 * Words the notes on replacement files that lie beside the two bulletins. Each bulletin's path is
 * turned into a file name, the host lists what was left beside it, and an empty list gives an
 * empty note, so the two results can simply be joined.
 */
#include "app/leftover_notes.h"

#include <vector>

#include "app/shown_text.h"

namespace molven {
namespace {

/// The note on the replacement files left beside the bulletin `path`, called `bulletin`.
std::string noteOn(host::Host& host, const CheckResult& result, const Text& path,
                   const std::string& bulletin) {
  const std::optional<std::string> name = boardFileName(result, path);
  if (!name) return {};
  const std::vector<std::string> left = host.replacementsLeftBeside(*name);
  if (left.empty()) return {};
  std::string names;
  for (const std::string& file : left) names += (names.empty() ? "" : ", ") + shownSystemText(file);
  // Picks singular or plural wording for the whole sentence; the list isn't empty here.
  const bool one = left.size() == 1;
  return "Note: " + std::string(one ? "a replacement file" : "replacement files") + " of " +
         bulletin + " that an earlier run left " + (one ? "lies" : "lie") + " beside it: " + names +
         ". A run removes " + (one ? "it" : "them") +
         " first; where the file system refuses again, it says so on standard error and writes "
         "the bulletin in place, and one not made yet ends the run there with 75.\n";
}

}  // namespace

std::string leftoverReplacementNotes(host::Host& host, const CheckResult& result) {
  const Configuration& configuration = result.configuration;
  // A check that stopped in the configuration step may not have read the bulletin paths, so there
  // is nothing to look beside.
  if (configuration.progress.stage() == Stage::Configuration) return {};
  return noteOn(host, result, configuration.plainBulletinPath, "the plain bulletin") +
         noteOn(host, result, configuration.avatarBulletinPath, "the AVATAR bulletin");
}

}  // namespace molven
