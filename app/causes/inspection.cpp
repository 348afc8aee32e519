/*
 * Turns the state a checked run left behind into the file it stopped at, that file's absolute name
 * and the phrases that describe it. The stage recorded in the run's progress drives this: it
 * selects a path, which is then made absolute under the run's own rules or matched to a line of
 * molven.cfg. The functions only read the inspection they are given, so they can be called in any
 * order. An empty optional means there is no file or no acceptable name, and callers must test for
 * it.
 */
#include "app/causes/inspection.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/shown_text.h"
#include "board/configuration_file.h"
#include "board/configuration_lines.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

// `mode` as four octal digits.
std::string modeText(std::uint32_t mode) {
  // Seven digits and the end mark fit, and snprintf cuts off more. Mode 022 gives "0022" and 01777
  // gives "1777".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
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

}  // namespace

const Progress& progressOf(const Inspection& in) { return in.result.configuration.progress; }

bool stopsIn(const Inspection& in, Stage stage) { return progressOf(in).stage() == stage; }

std::optional<Text> fileAtStop(const Inspection& in) {
  const Configuration& configuration = in.result.configuration;
  switch (progressOf(in).stage()) {
    case Stage::Configuration: return Text(kConfigurationFile);
    case Stage::Counter: return in.result.doors.entry(progressOf(in).door()).path;
    case Stage::PlainBulletin:
    // A run that reached its end is treated as standing at the plain bulletin.
    case Stage::End: return configuration.plainBulletinPath;
    case Stage::AvatarBulletin: return configuration.avatarBulletinPath;
    case Stage::HistoryFile:
    case Stage::History: return Text(*in.result.history.path);
    case Stage::SharedFiles: break;
  }
  return std::nullopt;
}

std::optional<std::string> absoluteName(const Inspection& in, const Text& path) {
  try {
    // The same function judges the name here as in a run, and only its RunFailure becomes "no
    // name"; other exceptions pass through.
    return canonicalPath(path, in.result.directory, Where::current());
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

std::optional<std::string> nameAtStop(const Inspection& in) {
  const std::optional<Text> file = fileAtStop(in);
  return file ? absoluteName(in, *file) : std::nullopt;
}

std::string inCommand(const std::string& name) {
  std::string shown = shownSystemText(name);
  if (shown.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                              "/._-+@%=:,") == std::string::npos) {
    return shown;
  }
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (const char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& each : texts) text += (text.empty() ? "" : ", ") + each;
  return text;
}

std::string withFacts(const std::string& name, const host::PathFacts& facts) {
  return shownSystemText(name) + " (owner " + shownSystemText(facts.owner) + ", group " +
         shownSystemText(facts.group) + ", mode " + modeText(facts.mode) + ")";
}

std::string runsAs(const Inspection& in) {
  return shownSystemText(in.user) + ", the user the run runs as";
}

int lineHolding(const Inspection& in, const Text& field, int usual) {
  // The usual line goes first because the search is for a substring: a door's A.CNT would
  // otherwise be found in an earlier line that names DATA.CNT.
  if (in.lines.line(usual).find(field) != std::string::npos) return usual;
  for (std::size_t n = 0; n < in.lines.lines.size(); ++n) {
    if (in.lines.lines[n].find(field) != std::string::npos) return static_cast<int>(n) + 1;
  }
  return 0;
}

std::string namerOf(const Inspection& in, const Text& file, int usual) {
  if (usual == 0) return "--history names \"" + shownSystemText(file) + "\"";
  const int line = lineHolding(in, file, usual);
  return (line == 0 ? std::string("molven.cfg")
                    : "line " + std::to_string(line) + " of molven.cfg") +
         " names \"" + shownBoardText(file) + "\"";
}

std::string namerAtStop(const Inspection& in) {
  const Stage stage = progressOf(in).stage();
  const int usual = stage == Stage::HistoryFile || stage == Stage::History ? 0
                    : stage == Stage::Counter        ? usualDoorLine(in, progressOf(in).door())
                    : stage == Stage::AvatarBulletin ? 2
                                                     : 3;
  // The dereference needs a stage that has a file, so this must not be called while the run looks
  // for shared files.
  return namerOf(in, *fileAtStop(in), usual);
}

}  // namespace molven
