/*
 * Turns what molven.cfg holds into sentences that name a cause and its fix. Each finder takes the
 * same read-only Inspection, returns nothing as soon as one of its conditions fails, and otherwise
 * builds its sentence from the lines as written or the fields the run took. The finders for
 * failures test the stage the run stopped in, but not which failure it was: that stands only in
 * the row that pairs the finder with its failure and general words. The finders for warnings sit
 * in rows without a failure, and some of them require that the run got past reading molven.cfg.
 */
#include "app/causes/configuration_causes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/causes/inspection.h"
#include "app/shown_text.h"
#include "board/configuration_lines.h"
#include "bulletins/listing.h"
#include "core/table.h"
#include "numbers/numeric_value.h"

namespace molven {
namespace {

using enum Failure;

// Held as std::size_t so that nameTooLong compares it with a string's size without mixing signed
// and unsigned.
constexpr auto kLongestName = static_cast<std::size_t>(kPaddedNameLength);

// The highest door count taken as in range; the sentence in doorCountOutOfRange spells the same
// limit out as 16383, so the two must change together.
constexpr int kMostDoors = kMaxUpperBound;

// Door `door`'s name as callers see it.
std::string doorName(const Inspection& in, int door) {
  // The name is the caller's own bytes, so it goes through shownBoardText before it stands in a
  // sentence.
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

// Looks only at a run that stopped while reading molven.cfg; loneLineFeeds tests the opposite
// stage, so the two never speak of the same run. The sed command replaces any run of CRs at a
// line's end with one, so lines that already end in CR LF stay as they are.
Found unixLineEnds(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration) || in.lines.linesWithoutCr == 0) return std::nullopt;
  return "Lines of molven.cfg end in LF alone (" + std::to_string(in.lines.linesWithoutCr) +
         " of them, the first line " + std::to_string(in.lines.firstWithoutCr) +
         "), and a field of molven.cfg ends at CR LF or a comma, never at a lone LF, so the "
         "lines run together. Fix: sed -i 's/\\r*$/\\r/' molven.cfg";
}

Found endsInAnEmptyLine(const Inspection& in) {
  // With fewer than five lines there is no door line after the four fixed ones, so an empty last
  // line can't be read as a door.
  if (!stopsIn(in, Stage::Configuration) || in.lines.lines.size() < 5) return std::nullopt;
  const std::string& last = in.lines.lines.back();
  // A last entry with no bytes and no line end is no line of its own and is passed over. A blank
  // one counts when it has a line end or holds some bytes.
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
  // Blanks before the name are skipped to see whether it opens with a quote. Night, Owl is
  // reported, while "Night, Owl" in quotes is not, even with a space before the opening quote. A
  // line of blanks alone gives npos, which must be tested before name[first] is read.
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

// Serves two rows, one for Overflow and one for SubscriptOutOfRange, so its sentence must hold for
// both.
Found doorCountOutOfRange(const Inspection& in) {
  if (!stopsIn(in, Stage::Configuration)) return std::nullopt;
  const std::optional<double> count = doorCountValue(in);
  // The window takes in its lower end and leaves out its upper one, as rounding halves to the even
  // number would: -0.5 goes to 0 and is in range, while 16383.5 goes to 16384 and is out.
  if (!count || (*count >= -0.5 && *count < kMostDoors + 0.5)) return std::nullopt;
  return "The " + doorCount(in) +
         " is out of range: a board has 0 to 16383 doors. Set line 4 to the number of doors listed "
         "(" +
         std::to_string(in.lines.doorLines()) + ").";
}

Found doorCountNotANumber(const Inspection& in) {
  // Tests whether there is a value, not what it is: a count of 0 is a number and returns nothing
  // here.
  if (!stopsIn(in, Stage::Configuration) || doorCountValue(in)) return std::nullopt;
  return "The " + doorCount(in) +
         " is no number molven reads. Set line 4 to the number of doors listed (" +
         std::to_string(in.lines.doorLines()) + ").";
}

Found fewerDoorsThanCounted(const Inspection& in) {
  if (!stopsIn(in, Stage::Counter)) return std::nullopt;
  const int door = progressOf(in).door();
  // An empty path is the sign that the count led the run to a door molven.cfg doesn't list. A door
  // with a path stopped for another reason.
  if (!in.result.doors.entry(door).path.empty()) return std::nullopt;
  return "Door " + std::to_string(door) + " has no line in molven.cfg: its " + doorCount(in) +
         " is more than the " + std::to_string(in.lines.doorLines()) +
         " doors listed. Set line 4 to " + std::to_string(in.lines.doorLines()) + ", or add door " +
         std::to_string(door) + "'s line.";
}

Found nameTooLong(const Inspection& in) {
  if (!stopsIn(in, Stage::PlainBulletin)) return std::nullopt;
  // Doors are numbered from 1 and entry 0 is no door, hence the - 1. The cast comes before the
  // subtraction, so an empty list gives -1 and no turn of the loop, where an unsigned size would
  // wrap round.
  const int doors = static_cast<int>(in.result.doors.entries.size()) - 1;
  for (int door = 1; door <= doors; ++door) {
    const std::size_t length = in.result.doors.entry(door).name.size();
    // The length is in bytes and the limit itself is allowed: with a limit of 27, a name of 27
    // bytes passes and one of 28 is reported. Only the first such door is named.
    if (length <= kLongestName) continue;
    return "Door " + std::to_string(door) + "'s name " + doorName(in, door) + " is " +
           std::to_string(length) + " bytes; the most is " + std::to_string(kLongestName) +
           ", so that its row keeps the columns of the bulletin. Shorten it in molven.cfg.";
  }
  return std::nullopt;
}

Found emptyBulletinPath(const Inspection& in) {
  const std::optional<Text> file = fileAtStop(in);
  // An empty path at a door's counter is left to fewerDoorsThanCounted, so the choice below is
  // between the two bulletins alone.
  if (stopsIn(in, Stage::Counter) || !file || !file->empty()) return std::nullopt;
  const bool plain = !stopsIn(in, Stage::AvatarBulletin);
  return std::string("The ") +
         (plain ? "plain bulletin's path (line 3"
                : "AVATAR bulletin's "
                  "path (line 2") +
         " of molven.cfg) is empty. Write the bulletin's path there.";
}

// Doesn't compare the two paths: the stage, together with the FileAlreadyOpen of its row, is the
// whole evidence.
Found sameBulletinTwice(const Inspection& in) {
  if (!stopsIn(in, Stage::AvatarBulletin)) return std::nullopt;
  return std::string(
      "Lines 2 and 3 of molven.cfg name one file for both bulletins, and the plain bulletin is "
      "still open when the AVATAR bulletin is written. Give each bulletin a file of its own.");
}

// Tests no stage, so it can speak whether or not the run failed, with whatever names were read.
Found utf8Names(const Inspection& in) {
  const int doors = static_cast<int>(in.result.doors.entries.size()) - 1;
  std::string named;
  const auto note = [&named](const Text& text, const std::string& what) {
    // Text with a byte-order mark is left to byteOrderMarkInAField. Once `named` is filled, later
    // calls do nothing, so the first name found is the one reported, the board's before any
    // door's.
    if (!isUtf8BeyondAscii(text) || text.find("\xEF\xBB\xBF") != Text::npos || !named.empty()) {
      return;
    }
    // Shows the same bytes twice, as UTF-8 and as code page 437: an é stored as C3 A9 appears to
    // callers as ├⌐.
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
  // The command writes to a second file because the shell would empty molven.cfg before iconv read
  // it, and the && keeps the old file when the conversion fails.
  return named +
         ". Make molven.cfg code page 437: iconv -f UTF-8 -t CP437//TRANSLIT molven.cfg "
         ">molven.cfg.437 && mv molven.cfg.437 molven.cfg";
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
  // Compares exactly, so a fraction differs too: 3.4 with 3 doors listed gives the warning.
  if (!count || *count == listed) return std::nullopt;
  return "The " + doorCount(in) + " differs from the " + std::to_string(listed) +
         " doors listed after it; a run handles as many doors as the count says. Set line 4 to " +
         std::to_string(listed) + ".";
}

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A field of molven.cfg the run took that holds a UTF-8 byte-order mark: callers and the file
// system see its bytes.
Found byteOrderMarkInAField(const Inspection& in) {
  // Before this stage is passed the run has not taken its fields; a mark that stops it there is
  // byteOrderMark's to report.
  if (stopsIn(in, Stage::Configuration)) return std::nullopt;
  const Configuration& configuration = in.result.configuration;
  // The board's name must stay first: the choice of `where` below knows it by index 0.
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
    // The line is looked up only for the sentence; without a result above 0 the text falls back to
    // "in molven.cfg".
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

}  // namespace

// clang-format off
const CauseRow kNameTooLong{
    IllegalFunctionCall,
    "A door name longer than 27 bytes: shorten it in molven.cfg.",
    nameTooLong};
// The header's extern declarations must be seen before these definitions, since a const at
// namespace scope is otherwise private to its source file and other files could not link to the
// rows.
const CauseRow kDoorCountOutOfRangeAsOverflow{
    Overflow,
    "The door count on line 4 out of range: set it to the number of doors.",
    doorCountOutOfRange};
const CauseRow kByteOrderMark{
    SubscriptOutOfRange,
    "A UTF-8 byte-order mark first in molven.cfg (a Windows editor): remove it with sed -i "
    "'1s/^\\xEF\\xBB\\xBF//' molven.cfg.",
    byteOrderMark};
const CauseRow kBareCommaInBoardName{
    SubscriptOutOfRange,
    "A comma in the board's name without double quotes around it: quote the name.",
    bareCommaInBoardName};
const CauseRow kMoreDoorsThanCounted{
    SubscriptOutOfRange,
    "A door count below the doors listed (a door just added): set line 4 to the number of doors.",
    moreDoorsThanCounted};
// Shares its finder with kDoorCountOutOfRangeAsOverflow, because an out-of-range count can end a
// run in either failure.
const CauseRow kDoorCountOutOfRangeAsSubscriptOutOfRange{
    SubscriptOutOfRange,
    "A door count below 0 or above 16383: set line 4 to the number of doors.",
    doorCountOutOfRange};
const CauseRow kDoorCountNotANumber{
    TypeMismatch,
    "A door count that is no number: set line 4 to the number of doors.",
    doorCountNotANumber};
const CauseRow kFewerDoorsThanCounted{
    BadFileNameOrNumber,
    "A door count above the doors listed: set line 4 to the number of doors, or add the door's "
    "line.",
    fewerDoorsThanCounted};
const CauseRow kEmptyBulletinPath{
    BadFileNameOrNumber,
    "An empty bulletin path on line 2 or 3: write the path.",
    emptyBulletinPath};
const CauseRow kSameBulletinTwice{
    FileAlreadyOpen,
    "Both bulletins named as one file: give each its own.",
    sameBulletinTwice};
const CauseRow kUnixLineEnds{
    InputPastEndOfFile,
    "Lines of molven.cfg with LF alone: give them CR LF with sed -i 's/\\r*$/\\r/' molven.cfg.",
    unixLineEnds};
const CauseRow kFewerThanFourLines{
    InputPastEndOfFile,
    "Fewer than the four lines before the doors: write them.",
    fewerThanFourLines};
// Can't be found together with kFewerThanFourLines: this one needs at least five lines, that one
// at most three.
const CauseRow kEndsInAnEmptyLine{
    InputPastEndOfFile,
    "An empty line last in molven.cfg: remove it.",
    endsInAnEmptyLine};
const CauseRow kDoorWithoutPath{
    InputPastEndOfFile,
    "A door line without a comma and counter file: add them.",
    doorWithoutPath};
// From here on the rows have no failure, which makes them warnings.
const CauseRow kUtf8Names{
    std::nullopt,
    "A board name or door name in UTF-8: callers see code page 437; convert molven.cfg with iconv "
    "-f UTF-8 -t CP437//TRANSLIT.",
    utf8Names};
const CauseRow kDoorCountDiffers{
    std::nullopt,
    "A door count that differs from the doors listed.",
    doorCountDiffers};
const CauseRow kByteOrderMarkInAField{
    std::nullopt,
    "A UTF-8 byte-order mark in a field of molven.cfg a run takes: remove it with sed -i "
    "'s/\xEF\xBB\xBF//g' molven.cfg.",
    byteOrderMarkInAField};
const CauseRow kLoneLineFeeds{
    std::nullopt,
    "A line of molven.cfg a run reads that ends in LF alone: give it CR LF with sed -i "
    "'s/\r*$/\r/' molven.cfg.",
    loneLineFeeds};
// clang-format on

}  // namespace molven
