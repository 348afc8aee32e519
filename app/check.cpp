/*
 * Makes the board's run through runAndReport on a dry-run host, gathers what it met in one
 * CheckResult, and turns that into text and an exit status. checkBoard fills the result; the
 * table, the status and the per-door test afterwards only read it. Two parts of it steer nearly
 * everything shown: the stage in configuration.progress tells how far the run came, and an empty
 * failure means that it got through. Both must come from the same run, or the table would show
 * counts and files that do not fit its closing sentence.
 */
#include "app/check.h"

#include <algorithm>

#include "app/molven.h"
#include "app/shown_text.h"
#include "bulletins/listing.h"
#include "host/dry_run_host.h"
#include "numbers/number_text.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

/// A door's name column: the longest door name a bulletin takes.
constexpr auto kNameWidth = static_cast<std::size_t>(kPaddedNameLength);
// A path is padded to this width but never cut, so a longer one stays readable in full and pushes
// its own row's count to the right.
constexpr std::size_t kPathWidth = 32;

// A text of the board as its callers see it.
std::string shown(const Text& text) { return shownBoardText(text); }

// The columns a UTF-8 text takes: one for each character.
std::size_t columns(const std::string& text) {
  // In UTF-8 each byte after a character's first has the form 10xxxxxx, so counting the other
  // bytes counts characters: "é" is C3 A9, where C3 counts and A9 does not, giving one column.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// `text` in at most `width` columns: a longer one keeps its first `width` - 1 characters and
// ends in an ellipsis, so the columns after it stay in place.
std::string fitted(const std::string& text, std::size_t width) {
  // `width` must be at least 1, because `width - 1` below is unsigned. With width 5, "abcde"
  // returns here whole, while "abcdef" becomes "abcd" and the ellipsis, again 5 columns.
  if (columns(text) <= width) return text;
  std::size_t kept = 0;
  std::size_t end = 0;
  while (end < text.size() && kept < width - 1) {
    // Steps over a first byte, then over the bytes that continue it, so `end` always lies between
    // characters and the cut cannot leave half of one.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++kept;
  }
  return text.substr(0, end) + "\u2026";
}

// `text` followed by spaces up to `width` columns; a longer text is kept whole.
std::string padded(std::string text, std::size_t width) {
  // The spaces are reckoned from columns, not bytes: "é" padded to 4 gets 3 spaces although it
  // holds 2 bytes. Using size() would shift the columns after any name with such characters.
  const std::size_t taken = columns(text);
  if (taken < width) text.append(width - taken, ' ');
  return text;
}

// `text` after spaces up to `width` columns.
std::string alignedRight(const std::string& text, std::size_t width) {
  const std::size_t taken = columns(text);
  // The comparison also guards the unsigned subtraction, which would wrap for a text wider than
  // the column.
  return taken < width ? std::string(width - taken, ' ') + text : text;
}

// The doors a table shows: every door the run would handle, or, when it stops in the
// configuration, the pairs read so far.
int doorsShown(const CheckResult& result) {
  // Doors count from 1, so the element at index 0 is no door. The cast comes before the
  // subtraction, so an empty table gives -1 and the loops over doors run zero times.
  const int entries = static_cast<int>(result.doors.entries.size()) - 1;
  if (result.configuration.progress.stage() != Stage::Configuration) {
    // The smaller number keeps entry() within the table when the configuration asks for more doors
    // than were filled in.
    return std::min(doorsToHandle(result.configuration), entries);
  }
  // Keeps the last door that has a path, not the number of such doors: with paths at doors 1 and 3
  // the result is 3, and door 2 still gets its row.
  int shown = 0;
  for (int door = 1; door <= entries; ++door) {
    if (!result.doors.entry(door).path.empty()) shown = door;
  }
  return shown;
}

// Where the run stops, as one sentence naming the door and the file.
std::string whereItStops(const CheckResult& result) {
  const Configuration& configuration = result.configuration;
  const Progress& progress = configuration.progress;
  switch (progress.stage()) {
    case Stage::Configuration:
      return "It stops while reading " + std::string(kConfigurationFile) + " in " +
             shownSystemText(result.directory) + ", before any counter file is touched.";
    case Stage::SharedFiles: {
      // Door 0 stands for the bulletins here; any other number is the door whose counter file
      // clashes.
      if (progress.door() == 0) {
        return "It stops before any counter file is touched: the plain bulletin \"" +
               shown(configuration.plainBulletinPath) + "\" or the AVATAR bulletin \"" +
               shown(configuration.avatarBulletinPath) +
               "\" is molven.cfg or a counter file, by another name or the same.";
      }
      const DoorEntry& entry = result.doors.entry(progress.door());
      return "It stops before any counter file is touched: door " +
             std::to_string(progress.door()) + ", \"" + shown(entry.name) +
             "\", has the counter file \"" + shown(entry.path) +
             "\", which is molven.cfg or the counter file of an earlier door, by another name or "
             "the same.";
    }
    case Stage::Counter: {
      const DoorEntry& entry = result.doors.entry(progress.door());
      const std::string name = shown(entry.name);
      const std::string path = shown(entry.path);
      // The stopping door itself is not counted as rewritten: a stop at door 4 reads "doors 1 to
      // 3".
      const std::string before = progress.door() == 1 ? "no counter file is rewritten by then."
                                 : progress.door() == 2
                                     ? "the counter file of door 1 is rewritten by then."
                                     : "the counter files of doors 1 to " +
                                           std::to_string(progress.door() - 1) +
                                           " are rewritten by then.";
      return "It stops at door " + std::to_string(progress.door()) + ", \"" + name +
             "\", and its counter file \"" + path + "\"; " + before;
    }
    case Stage::PlainBulletin:
      return "It stops at the plain bulletin \"" + shown(configuration.plainBulletinPath) +
             "\", after every counter file is rewritten.";
    case Stage::AvatarBulletin:
      return "It stops at the AVATAR bulletin \"" + shown(configuration.avatarBulletinPath) +
             "\", after every counter file is rewritten and the plain bulletin is written.";
    case Stage::End:
      return "It stops when it closes the plain bulletin \"" +
             shown(configuration.plainBulletinPath) + "\" at the end of the run.";
    // The path is dereferenced untested here and at the later history stage, so both stages rely
    // on the run having been given a history.
    case Stage::HistoryFile:
      return "It stops at the history \"" + shownSystemText(*result.history.path) +
             "\", before any counter file is touched.";
    case Stage::History:
      return "It stops at the history \"" + shownSystemText(*result.history.path) +
             "\", after every counter file is rewritten and both bulletins are written.";
  }
  return {};
}

// Whether the run was asked to keep a history and read it.
bool historyRead(const CheckResult& result) {
  const Stage stage = result.configuration.progress.stage();
  if (!result.history.path || stage == Stage::Configuration || stage == Stage::SharedFiles) {
    return false;
  }
  // At the history file's own stage only a failure means it was not read; the stages after it
  // imply that it was.
  return stage != Stage::HistoryFile || !result.failure;
}

// Where the history is and how many runs it holds.
std::string historyLine(const HistoryUse& history) {
  const std::string runs = history.runs == 1 ? "1 run" : std::to_string(history.runs) + " runs";
  return "History:         " + shownSystemText(*history.path) + ", " +
         (history.found ? runs : "not made yet") + "\n";
}

}  // namespace

bool summed(const CheckResult& result, int door) {
  const Progress& progress = result.configuration.progress;
  // These stages come before the counters, so no door has a count yet.
  if (progress.stage() == Stage::Configuration || progress.stage() == Stage::SharedFiles ||
      progress.stage() == Stage::HistoryFile) {
    return false;
  }
  // A stop at door 3 leaves doors 1 and 2 summed, and door 3 and those after it not.
  if (progress.stage() == Stage::Counter && result.failure) return door < progress.door();
  return true;
}

CheckResult checkBoard(host::Host& host, const std::optional<std::string>& history) {
  CheckResult result;
  result.history.path = history;
  result.history.countRuns = true;
  host.currentDirectory(result.directory);
  host::DryRunHost dryRun(host);
  // A check waits for the lock of a run under way; it never makes one, and so removes none.
  runAndReport(
      dryRun, result.configuration, result.doors, result.history,
      [&result](const Run& run, const RunFailure& failure) {
        // Nothing else here sets the failure, so it stays empty unless this callback runs. The
        // value runAndReport returns is not used; the outcome travels through `result`.
        result.failure = failure;
        result.distrust = run.distrust;
        return failure.number();
      },
      LockFileUse::FindOnly);
  // Taken only once the run is over, when the dry-run host has seen all its reads.
  result.countersRead = dryRun.takeEndsRead();
  for (const DoorEntry& entry : result.doors.entries) {
    for (const std::string& path : entry.journalsSetAside) {
      // Several doors can list the same path; it is kept once, in the order first met.
      if (std::find(result.journalsSetAside.begin(), result.journalsSetAside.end(), path) ==
          result.journalsSetAside.end()) {
        result.journalsSetAside.push_back(path);
      }
    }
  }
  return result;
}

std::string checkTable(const CheckResult& result) {
  const Configuration& configuration = result.configuration;
  // When the run stops within the configuration, the board's name and bulletin paths may not have
  // been read, so the table leaves them out.
  const bool configurationRead = configuration.progress.stage() != Stage::Configuration;
  std::string table = configurationRead ? "Board \"" + shown(configuration.boardName) + "\" in "
                                        : std::string("Board in ");
  table += shownSystemText(result.directory) + "\n";
  if (doorsShown(result) > 0 || configurationRead) {
    table += "Door  " + padded("Name", kNameWidth) + "  " + padded("Counter file", kPathWidth) +
             "  Count now\n";
  }
  for (int door = 1; door <= doorsShown(result); ++door) {
    const DoorEntry& entry = result.doors.entry(door);
    const std::string count = summed(result, door) ? Text(recordForm(entry.count)) : "-";
    // The name is converted before it is cut, since the cut counts UTF-8 characters.
    table += alignedRight(std::to_string(door), 4) + "  " +
             padded(fitted(shown(entry.name), kNameWidth), kNameWidth) + "  " +
             padded(shown(entry.path), kPathWidth) + "  " + alignedRight(count, 9) + "\n";
  }
  if (configurationRead) {
    table += "Plain bulletin:  " + shown(configuration.plainBulletinPath) + "\n";
    table += "AVATAR bulletin: " + shown(configuration.avatarBulletinPath) + "\n";
  }
  if (historyRead(result)) table += historyLine(result.history);
  for (const std::string& path : result.journalsSetAside) {
    table += "Not a journal of molven's, never applied nor removed: " + shown(path) + "\n";
  }
  // Returning here means that whereItStops is asked only about a run that failed.
  if (!result.failure) {
    return table +
           "A run would succeed: it would rewrite each counter file above to hold its count,\n" +
           "and write both bulletins with a total of " +
           Text(recordForm(configuration.grandTotal)) + ".\n";
  }
  const RunFailure& failure = *result.failure;
  return table + "A run would end with failure " + std::to_string(failure.number()) + ", \"" +
         failureText(failure.failure()) + "\" (at address " + placeText(failure.place()) + ").\n" +
         whereItStops(result) + "\n";
}

int checkStatus(const CheckResult& result) { return result.failure ? result.failure->number() : 0; }

std::optional<std::string> boardFileName(const CheckResult& result, const Text& path) {
  // canonicalPath refuses a name by throwing RunFailure, which becomes an empty result here; any
  // other exception passes on to the caller.
  try {
    return canonicalPath(path, result.directory);
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

}  // namespace molven
