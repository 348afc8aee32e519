/*
 * Joins the rows of the causes into one table and makes the texts of --check and --explain from
 * it. Both texts walk the same rows and tell them apart by two fields: a row without a finder is a
 * failure's meaning, and a row without a failure is a warning. The walks count on each meaning
 * standing before the causes of its failure, which joinedRows() sees to. --check runs the finders
 * against the board, while --explain only prints each row's usual text.
 */
#include "app/failure_causes.h"

#include <array>

#include "app/causes/configuration_causes.h"
#include "app/causes/counter_causes.h"
#include "app/causes/failure_meanings.h"
#include "app/causes/refusal_causes.h"
#include "app/causes/trust_causes.h"
#include "app/causes/written_file_causes.h"
#include "app/molven.h"

namespace molven {
namespace {

// The causes of each failure in the order --check tries them, failure by failure, then the
// warnings in the order --check adds them.
// clang-format off
constexpr std::array kCausesInOrder = {
    // IllegalFunctionCall
    &kNameTooLong,
    // Overflow
    &kDoorCountOutOfRangeAsOverflow,
    // SubscriptOutOfRange
    &kByteOrderMark, &kBareCommaInBoardName, &kMoreDoorsThanCounted,
    &kDoorCountOutOfRangeAsSubscriptOutOfRange,
    // TypeMismatch
    &kDoorCountNotANumber, &kUnreadableCounter,
    // BadFileNameOrNumber
    &kFewerDoorsThanCounted, &kEmptyBulletinPath,
    // FileNotFound
    &kConfigurationNearName, &kMissingConfiguration, &kCounterNearName, &kMissingCounter,
    // BadFileMode
    &kForeignHistory,
    // FileAlreadyOpen
    &kSameBulletinTwice,
    // InputPastEndOfFile
    &kUnixLineEnds, &kFewerThanFourLines, &kEndsInAnEmptyLine, &kDoorWithoutPath,
    // DeviceUnavailable
    &kNotAFileAsDeviceUnavailable,
    // PermissionDenied
    &kRunLockHeld, &kReadOnlyMount, &kReadOnlyMountForNewFile,
    // PathFileAccessError
    &kConfigurationOthersMayWrite, &kConfigurationLinkToWhereOthersWrite,
    &kConfigurationStepIntoAnotherUser, &kConfigurationOfAnotherOwner, &kOwnerWithoutEntry,
    &kRootKept, &kIdentityRefused, &kNotAFileAsPathFileAccessError, &kRefusedRights,
    &kFileOfAnotherUser,
    // PathNotFound
    &kDirectoryNearName, &kMissingPart,
    // the warnings
    &kUtf8Names, &kDoorCountDiffers, &kUtf16Counters, &kCtrlZCounters, &kUnendedCounters,
    &kByteOrderMarkInAField, &kNewFileNearName, &kLoneLineFeeds, &kLongCountersWithoutRoom,
    &kLongCountersWithEveryJournalNameTaken, &kMovedAsideByARun,
};
// clang-format on

constexpr std::size_t kRows = kFailureKinds + kCausesInOrder.size();

// Every row: each failure's meaning, by failure number, followed by its causes; then the warnings.
std::array<CauseRow, kRows> joinedRows() {
  // Sized for kFailureKinds meanings and one slot for each indexed cause, so the fill comes out
  // even only while each failure named by a cause has exactly one meaning row.
  std::array<CauseRow, kRows> rows{};
  std::size_t at = 0;
  for (const CauseRow& meaning : kFailureMeanings) {
    rows[at++] = meaning;
    // The index is scanned anew for each meaning, so its order counts only among causes of the
    // same failure: FileNotFound's meaning is followed by kConfigurationNearName, then
    // kMissingConfiguration, wherever that group stands in the index.
    for (const CauseRow* cause : kCausesInOrder) {
      if (cause->failure == meaning.failure) rows[at++] = *cause;
    }
  }
  for (const CauseRow* warning : kCausesInOrder) {
    if (!warning->failure) rows[at++] = *warning;
  }
  return rows;
}

// Filled during static initialization, so no other static initializer may count on it. The span
// from causeTable() points into it and stays valid for the rest of the process.
const std::array<CauseRow, kRows> kCauses = joinedRows();

}  // namespace

std::span<const CauseRow> causeTable() { return kCauses; }

std::string checkExplanation(const CheckResult& result, host::Host& host) {
  Inspection in{result, host, {}, host.userName()};
  // Read once here, after the rest of the inspection is set up, so that the finders share the same
  // lines.
  in.lines = readConfigurationLines(host, result.directory + "/" + kConfigurationFile);
  std::string text;
  if (result.failure) {
    const Failure failure = result.failure->failure();
    std::string_view meaning;
    for (const CauseRow& row : causeTable()) {
      if (row.failure != failure) continue;
      // The meaning is only held back here; it is shown if no finder of this failure answers.
      if (!row.find) {
        meaning = row.usual;
      } else if (Found found = row.find(in)) {
        // The first finder that answers ends the search, so the index puts the more telling cause
        // first: a near name is tried before the advice for a missing file.
        text = "Why: " + *found + "\n";
        break;
      }
    }
    if (text.empty()) text = "Why: " + std::string(meaning) + "\n";
  }
  // Warnings don't depend on the failure: each is tried, also after a normal end, and several can
  // hold at once. Its finder is called without a test, so a warning row must have one.
  for (const CauseRow& row : causeTable()) {
    if (row.failure) continue;
    if (Found found = row.find(in)) text += "Note: " + *found + "\n";
  }
  return text;
}

std::string failureExplanation(int number) {
  // Answered from its own text before the table is searched, and without the closing pointer to
  // --check.
  if (number == kStartupStatus) {
    return "Failure 1, \"Out of memory\": " + std::string(kStartupFailureMeaning) + "\n";
  }
  std::string text;
  for (const CauseRow& row : causeTable()) {
    if (!row.failure || static_cast<int>(*row.failure) != number) continue;
    if (!row.find) {
      // Assigned, not appended: the meaning is the first row of its failure, so nothing is lost.
      text = "Failure " + std::to_string(number) + ", \"" + failureText(number) +
             "\": " + std::string(row.usual) + "\n";
    } else {
      // The heading goes in once, before the first cause. The search can start with a line end
      // because the meaning's line already closed with one.
      if (text.find("\nUsual causes") == std::string::npos) text += "Usual causes and fixes:\n";
      text += "  - " + std::string(row.usual) + "\n";
    }
  }
  // An empty text tells the caller that no failure has this number; main answers that as a misuse.
  if (text.empty()) return text;
  return text + "molven --check -C DIR names the cause on the board in DIR.\n";
}

}  // namespace molven
