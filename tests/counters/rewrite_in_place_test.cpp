// Counting a counter file in place, through the counter file that holds it from its count to its
// rewrite: whichever step of a rewrite is the last one made (a refused call stops it there, as a
// kill would), and whatever doors append before the next count, that count gives exactly the old
// total plus the appended uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "counters/rewrite_in_place.h"
#include "numbers/number_text.h"
#include "support/counter_rewrite.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using host::Refusal;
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
  const testing::CountRewritten count = testing::countAndRewrite(host);
  return count.failure == 0 ? count.sum : -1;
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
    for (const bool leased : {true, false}) {
      for (int stop = 0;; ++stop) {
        SCOPED_TRACE(std::string(c.name) + (leased ? ", leased" : ", no lease") +
                     ", stopped at rewrite step " + std::to_string(stop));
        FakeHost host;
        host.holdResult = leased ? Refusal::None : Refusal::Unsupported;
        host.files[kCounter] = c.bytes;
        int steps = 0;
        host.fault = [&](Operation operation, const std::string&) {
          return kRewriteSteps.count(operation) && steps++ == stop ? Refusal::DeviceError
                                                                   : Refusal::None;
        };
        const Count first = consolidate(host);
        host.fault = nullptr;
        host.holdResult = Refusal::None;
        host.files[kCounter] += "1\r\n1\n";  // doors append before the next run
        EXPECT_EQ(consolidate(host), c.total + 2);
        EXPECT_EQ(host.files[kCounter], recordForm(c.total + 2) + "\r\n");
        EXPECT_FALSE(journalLeft(host)) << "the next run removes the journal";
        if (first >= 0) break;  // the rewrite made every step: no later step to stop at
      }
    }
  }
}

/// A door that appends one use just after each look at the counter's size: after the count has
/// taken the size it reads to, before the rewrite.
class DoorAfterTheSizeLook : public FakeHost {
 public:
  bool appending = true;
  DoorAfterTheSizeLook() {
    afterSizeLook = [this](const std::string&) {
      if (appending) files[kCounter] += "1\r\n";
    };
  }
};

// The rules of a rewrite: under a lease still held on a local file system, the count alone and
// the file cut to it; otherwise no byte written past the bytes the count took, none cut, and a
// file whose count does not fit in those bytes left as it is. Where a lease is held no door can
// append; elsewhere one does, just after the count took the file's size. A run under a lease then
// counts every use once and leaves the count alone.
TEST(RewriteInPlace, WithoutALeaseNoByteIsWrittenPastTheBytesTheCountTook) {
  enum class Hold { Lease, NoLease, BrokenLease, SharedFileSystem };
  struct Case {
    const char* what;
    Hold hold;
    std::string bytes;
    std::string after;  ///< the file after the rewrite
    Count total;        ///< what the next run counts
    bool door = true;   ///< a door appends (never under a lease)
  };
  const std::string z3(3, '\0');
  const std::string zerosOver2000 = "2000\r\n" + std::string(6000 - 6, '\0');
  const std::vector<Case> cases = {
      {"fits, under a lease", Hold::Lease, "1\r\n1\r\n", "2\r\n", 2, false},
      {"fits, no lease", Hold::NoLease, "1\r\n1\r\n", "2\r\n" + z3 + "1\r\n", 3},
      {"fits, a lease the kernel broke", Hold::BrokenLease, "1\r\n1\r\n", "2\r\n" + z3 + "1\r\n",
       3},
      {"fits, on a shared file system", Hold::SharedFileSystem, "1\r\n1\r\n",
       "2\r\n" + z3 + "1\r\n", 3},
      {"over a page, no lease", Hold::NoLease, ones(2000), zerosOver2000 + "1\r\n", 2001},
      {"over a page, on a shared file system", Hold::SharedFileSystem, ones(2000),
       zerosOver2000 + "1\r\n", 2001},
      {"empty, under a lease", Hold::Lease, "", "0\r\n", 0, false},
      {"empty, no lease", Hold::NoLease, "", "1\r\n", 1},
      {"empty, on a shared file system", Hold::SharedFileSystem, "", "1\r\n", 1},
      {"a line in LF alone, no lease", Hold::NoLease, "1\n", "1\n1\r\n", 2},
      {"an exponent whose count grows, a lease the kernel broke", Hold::BrokenLease, "1E3\r\n",
       "1E3\r\n1\r\n", 1001},
      {"a last line without its end, under a lease", Hold::Lease, "5", "5\r\n", 5, false},
      {"a last line without its end, no lease", Hold::NoLease, "5", "5", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorAfterTheSizeLook host;
    host.files[kCounter] = c.bytes;
    host.appending = c.door;
    host.holdResult = c.hold == Hold::NoLease ? Refusal::Unsupported : Refusal::None;
    host.leasesBroken = c.hold == Hold::BrokenLease;
    if (c.hold == Hold::SharedFileSystem) host.sharedFileSystems["/board"] = "fuse";
    consolidate(host);
    EXPECT_EQ(host.files[kCounter], c.after);
    EXPECT_EQ(host.openHandles(), 0u);
    host.appending = false;
    host.holdResult = Refusal::None;
    host.leasesBroken = false;
    host.sharedFileSystems.clear();
    EXPECT_EQ(consolidate(host), c.total);
    EXPECT_EQ(host.files[kCounter], recordForm(c.total) + "\r\n");
  }
}

// Whoever keeps the file open or locked, it is counted and rewritten at once, as for doors that
// take no lock: lease, else flock, else neither.
TEST(RewriteInPlace, AHeldFileOthersKeepOpenOrLockedIsCountedWithoutAHold) {
  for (const Refusal lock : {Refusal::None, Refusal::SharingViolation, Refusal::Unsupported}) {
    FakeHost host;
    host.holdResult = Refusal::SharingViolation;
    host.lockResult = lock;
    host.files[kCounter] = ones(2);
    EXPECT_EQ(consolidate(host), 2);
    EXPECT_EQ(host.files[kCounter], std::string("2\r\n\0\0\0", 6)) << "not cut: no lease";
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
    const auto lines = static_cast<int>(c.bytes.size() / 3);
    EXPECT_EQ(first, static_cast<Count>(lines));
    host.fault = nullptr;
    EXPECT_EQ(consolidate(host), first + static_cast<Count>(appended)) << host.files[kCounter];
  }
}

// A file over a page is rewritten only after its journal. Where none can be had -- the directory
// takes no new file, or every journal name holds what molven may not use -- the file is left as
// it is, counted, and the run goes on; a full disk still ends it. A file of one page needs none.
TEST(RewriteInPlace, AFileOverAPageWithoutAJournalIsCountedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::string bytes;
    Refusal journal;  ///< the refusal of the journal's open
    Count sum;        ///< -1 for a failed run
    std::string after;
  };
  const std::string page = ones(1364) + "10\r\n";  // 4096 bytes
  for (const Case& c :
       {Case{"a directory that takes no new file", ones(2000), Refusal::AccessDenied, 2000,
             ones(2000)},
        Case{"every journal name taken", ones(2000), Refusal::Unsafe, 2000, ones(2000)},
        Case{"a full disk", ones(2000), Refusal::DiskFull, -1, ones(2000)},
        Case{"exactly one page: no journal needed", page, Refusal::AccessDenied, 1374,
             "1374\r\n"}}) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files[kCounter] = c.bytes;
    host.fault = [&](Operation operation, const std::string&) {
      return operation == Operation::OpenBeside ? c.journal : Refusal::None;
    };
    EXPECT_EQ(consolidate(host), c.sum);
    EXPECT_EQ(host.files[kCounter], c.after);
    EXPECT_EQ(host.openHandles(), 0u);
  }
}

// A run killed once the file is rewritten, before its journal is removed, leaves a journal that
// the file no longer needs: the file starts with the new count. However many uses are appended
// since, the next run keeps them.
TEST(RewriteInPlace, AJournalLeftAfterAWholeRewriteLeavesTheUsesAppendedSince) {
  for (const bool leased : {true, false}) {
    SCOPED_TRACE(leased ? "under a lease" : "no lease");
    FakeHost host;
    host.holdResult = leased ? Refusal::None : Refusal::Unsupported;
    host.files[kCounter] = ones(2000);
    std::string journal;
    host.fault = [&](Operation operation, const std::string& path) {
      if (operation == Operation::Sync && path == kCounter) journal = host.files[kJournal];
      return Refusal::None;
    };
    ASSERT_EQ(consolidate(host), 2000);
    ASSERT_FALSE(journal.empty());
    host.fault = nullptr;
    host.files[kJournal] = journal;  // killed at the journal's removal
    host.files[kCounter] += ones(2100);
    EXPECT_EQ(consolidate(host), 4100);
    EXPECT_FALSE(journalLeft(host));
  }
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
