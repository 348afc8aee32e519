// Counting a counter file in place, through the counter file that holds it from its count to its
// rewrite: whichever step of a rewrite is the last one made (a refused call stops it there, as a
// kill would), and whatever doors append before the next count, that count gives exactly the old
// total plus the appended uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "counters/counter_file.h"
#include "counters/rewrite_in_place.h"
#include "numbers/number_text.h"
#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using host::Refusal;
using testing::failureOf;
using testing::FakeHost;
using testing::Operation;

constexpr const char* kCounter = "/board/c.cnt";
constexpr const char* kJournal = "/board/.c.cnt.molven-journal";

/// Whether any journal is left on the board.
bool journalLeft(const FakeHost& host) {
  return std::any_of(host.files.begin(), host.files.end(), [](const auto& file) {
    return file.first.find(".molven-journal") != std::string::npos;
  });
}

/// `count` lines of '1' CR LF.
std::string ones(int count) {
  std::string bytes;
  for (int n = 0; n < count; ++n) bytes += "1\r\n";
  return bytes;
}

/// One count of the counter file as consolidation makes it: held, summed, then rewritten in place
/// as its sum in record form. Gives the sum, or -1 when the run failed.
Count consolidate(FakeHost& host) {
  molven::Run run(host);
  Count sum = 0;
  const int failure = failureOf([&] {
    HeldCounters held;
    CounterFile counter(run, "c.cnt", 1, held);
    Count last = 0;
    counter.sum(sum, last);
    counter.rewrite(sum);
  });
  if (failure == 0) return sum;
  run.channels.closeAllChannels();
  return -1;
}

/// The operations of a rewrite in place that change the file or its journal.
const std::set<Operation> kRewriteSteps = {Operation::OpenBeside, Operation::ZeroRange,
                                           Operation::WriteAt, Operation::TruncateAt,
                                           Operation::Sync};

TEST(RewriteInPlace, ACountAfterARewriteStoppedAtAnyStepReadsEveryUseOnce) {
  struct Case {
    const char* name;
    std::string bytes;
    Count total;
  };
  const std::vector<Case> cases = {
      {"one page, old sum first", "40\r\n" + ones(5), 45},
      {"exactly one page", ones(1364) + "10\r\n", 1374},  // 4096 bytes
      {"over a page: journaled", "7\r\n" + ones(2000), 2007},
      {"over a page, lines in LF",
       [] {
         std::string lf;
         for (int n = 0; n < 2100; ++n) lf += "1\n";
         return lf;
       }(),
       2100},
  };
  for (const Case& c : cases) {
    for (int stop = 0;; ++stop) {
      SCOPED_TRACE(std::string(c.name) + ", stopped at rewrite step " + std::to_string(stop));
      FakeHost host;
      host.files[kCounter] = c.bytes;
      int steps = 0;
      host.fault = [&](Operation operation, const std::string&) {
        return kRewriteSteps.count(operation) && steps++ == stop ? Refusal::DeviceError
                                                                 : Refusal::None;
      };
      const Count first = consolidate(host);
      host.fault = nullptr;
      host.files[kCounter] += "1\r\n1\n";  // doors append before the next run
      EXPECT_EQ(consolidate(host), c.total + 2);
      EXPECT_EQ(host.files[kCounter], recordForm(c.total + 2) + "\r\n");
      EXPECT_FALSE(journalLeft(host)) << "the next run removes the journal";
      if (first >= 0) break;  // the rewrite made every step: no later step to stop at
    }
  }
}

TEST(RewriteInPlace, BytesAppendedDuringAnUnheldCountStayAfterTheZeros) {
  // No lease here: the file is held by flock alone, and a door appends while the count reads.
  FakeHost host;
  host.holdResult = Refusal::Unsupported;
  host.files[kCounter] = ones(3);
  host.fault = [&](Operation operation, const std::string&) {
    if (operation == Operation::WriteAt)
      host.files[kCounter] += "1\r\n";  // just before the rewrite
    return Refusal::None;
  };
  EXPECT_EQ(consolidate(host), 3);
  EXPECT_EQ(host.files[kCounter], std::string("3\r\n\0\0\0\0\0\0", 9) + "1\r\n")
      << "not cut: the appended line stays, and the zeros read as nothing";
  host.fault = nullptr;
  EXPECT_EQ(consolidate(host), 4);
  EXPECT_EQ(host.files[kCounter], "4\r\n");
}

// Whoever keeps the file open or locked past the bound, it is counted and rewritten, as for doors
// that take no lock: lease, else flock, else neither.
TEST(RewriteInPlace, AHeldFileOthersKeepOpenOrLockedIsCountedWithoutAHold) {
  for (const Refusal lock : {Refusal::None, Refusal::SharingViolation, Refusal::Unsupported}) {
    FakeHost host;
    host.holdResult = Refusal::SharingViolation;
    host.lockResult = lock;
    host.files[kCounter] = ones(2);
    EXPECT_EQ(consolidate(host), 2);
    EXPECT_EQ(host.files[kCounter], "2\r\n");
    EXPECT_EQ(host.openHandles(), 0u);
  }
}

// Bytes a door appends while the count is under way are never the count's: the count reads no
// further than the size the file had once held, and a rewrite without a lease -- none granted, or
// one the kernel broke meanwhile -- keeps what it finds past the bytes it read.
TEST(RewriteInPlace, UsesAppendedAfterTheFileIsHeldStayForTheNextCount) {
  struct Case {
    const char* what;
    Refusal lease;
    bool broken;
    std::string bytes;
  };
  for (const Case& c : {Case{"flock", Refusal::Unsupported, false, ones(3)},
                        Case{"flock, over a page", Refusal::Unsupported, false, ones(2000)},
                        Case{"broken lease", Refusal::None, true, ones(3)},
                        Case{"broken lease, over a page", Refusal::None, true, ones(2000)}}) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.holdResult = c.lease;
    host.leasesBroken = c.broken;
    host.files[kCounter] = c.bytes;
    int appended = 0;
    host.fault = [&](Operation operation, const std::string& path) {
      // a door appends as each read is made, and just before the rewrite
      if ((operation == Operation::Read || operation == Operation::WriteAt) && path == kCounter) {
        host.files[kCounter] += "1\r\n";
        ++appended;
      }
      return Refusal::None;
    };
    const Count first = consolidate(host);
    EXPECT_EQ(first, static_cast<Count>(c.bytes.size() / 3));
    host.fault = nullptr;
    EXPECT_EQ(consolidate(host), first + static_cast<Count>(appended)) << host.files[kCounter];
  }
}

TEST(RewriteInPlace, AFileOverAPageWhoseJournalCannotBeMadeIsLeftWhole) {
  FakeHost host;
  host.files[kCounter] = ones(2000);
  host.fault = [](Operation operation, const std::string&) {
    return operation == Operation::OpenBeside ? Refusal::AccessDenied : Refusal::None;
  };
  EXPECT_EQ(consolidate(host), -1);
  EXPECT_EQ(host.files[kCounter], ones(2000));
  EXPECT_EQ(host.openHandles(), 0u);
}

TEST(RewriteInPlace, AJournalOfAnotherFileOrATornOneIsRemovedUnused) {
  const std::string whole = journalText({{1, 99}, 9000, "5\r\n"});
  for (const std::string& journal : {whole, whole.substr(0, whole.size() - 1)}) {
    FakeHost host;
    host.files[kCounter] = ones(4000);
    host.files[kJournal] = journal;
    EXPECT_EQ(consolidate(host), 4000);
    EXPECT_FALSE(journalLeft(host));
  }
}

// A journal is applied only to the file it was written for while that file still holds every byte
// the rewrite consumed: a file now shorter is counted as it is, and the journal removed.
TEST(RewriteInPlace, AJournalLongerThanTheFileNowIsRemovedUnused) {
  FakeHost host;
  host.files[kCounter] = ones(2000);
  host.files[kJournal] = journalText({*host.identity(kCounter), 9000, "5\r\n"});
  EXPECT_EQ(consolidate(host), 2000);
  EXPECT_FALSE(journalLeft(host));
}

TEST(RewriteInPlace, JournalTextReadsBackAndEveryCutOfItIsTorn) {
  const Journal journal{{2049, 123456}, 30000000, "10000000\r\n"};
  const std::string text = journalText(journal);
  EXPECT_EQ(parseJournal(text), journal);
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_EQ(parseJournal(text.substr(0, length)), std::nullopt) << length;
  }
  EXPECT_EQ(parseJournal(text + "x"), std::nullopt);
  EXPECT_EQ(parseJournal(text + "5\r\n"), std::nullopt) << "bytes past its recorded length";
}

}  // namespace
}  // namespace molven
