#include "app/causes/counter_causes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/causes/inspection.h"
#include "app/causes/near_entries.h"
#include "app/shown_text.h"
#include "core/path_components.h"
#include "counters/counter_journal.h"
#include "counters/rewrite_in_place.h"
#include "host/own_file_names.h"
#include "numbers/number_text.h"

namespace molven {
namespace {

using enum Failure;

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

// Whether a run may move aside what lies beside the file `beside`.
bool runMayMoveAside(const Inspection& in, const std::string& beside) {
  std::unique_ptr<host::Directory> directory;
  return in.host.directoryBeside(beside, directory) == host::Refusal::None &&
         directory->probeMoveAside() == host::Refusal::None;
}

// Every name of the journal of door `door`'s counter file, over a page, holds what molven did not
// make, and the run may move none of it aside.
Found everyJournalNameTaken(const Inspection& in, int door) {
  const std::optional<std::string> name = journaledCounter(in, door);
  if (!name) return std::nullopt;
  const std::vector<std::string> taken = journalsSetAside(in.host, *name);
  if (taken.size() != static_cast<std::size_t>(host::kAlternativeNames)) return std::nullopt;
  // Where the run may move what squats the first name aside, it takes that name for its journal.
  if (runMayMoveAside(in, *name)) return std::nullopt;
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

Found unreadableCounter(const Inspection& in) {
  if (!stopsIn(in, Stage::Counter)) return std::nullopt;
  const int door = progressOf(in).door();
  return "Door " + std::to_string(door) + "'s counter file \"" +
         shownBoardText(in.result.doors.entry(door).path) +
         "\" holds something that is no count: each use must add a number and a line end "
         "(printf '1\\r\\n' >>FILE). Mend or empty the file.";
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

}  // namespace

// clang-format off
const CauseRow kUnreadableCounter{
    TypeMismatch,
    "A counter file line that is no number: each use appends a number and a line end.",
    unreadableCounter};
const CauseRow kCounterNearName{
    FileNotFound,
    "A counter path with a typo, or in another case, beside the door's own counter file: correct "
    "the line of molven.cfg (make a new file only where no name near it exists).",
    counterNearName};
const CauseRow kMissingCounter{
    FileNotFound,
    "A counter file not made yet, with no name near it: touch it as the board's owner.",
    missingCounter};
const CauseRow kUtf16Counters{
    std::nullopt,
    "A counter file in UTF-16, which a run reads byte by byte: convert it with iconv -f UTF-16 -t "
    "ASCII, and set the door to write plain text.",
    utf16Counters};
const CauseRow kCtrlZCounters{
    std::nullopt,
    "A Ctrl-Z (0x1A) in a counter file, where a run stops reading it: make the door append none, "
    "and remove it.",
    ctrlZCounters};
const CauseRow kUnendedCounters{
    std::nullopt,
    "A counter file whose last number has no line end, so the next use runs into it: printf "
    "'\r\n' >>FILE, and fix the door.",
    unendedCounters};
const CauseRow kLongCountersWithoutRoom{
    std::nullopt,
    "A counter file over 4 KiB in a directory that takes no new file from the run's user, so no "
    "journal: it is counted and left as it is.",
    longCountersWithoutRoom};
const CauseRow kLongCountersWithEveryJournalNameTaken{
    std::nullopt,
    "Every journal name of a counter file over 4 KiB taken by files molven did not make: it is "
    "counted and left as it is.",
    longCountersWithEveryJournalNameTaken};
// clang-format on

}  // namespace molven
