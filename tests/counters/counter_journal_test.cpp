// The journal of a counter's rewrite in place on the fake host: what squats its first name is
// moved aside where the host may move it, every byte kept, and the journal takes that name; where
// it may not, the name is passed over. A file put at the journal's name between its look and its
// open is never taken for the journal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "counters/counter_journal.h"
#include "support/counter_rewrite.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using host::Refusal;
using testing::countAndRewrite;
using testing::FakeHost;
using testing::Operation;

constexpr const char* kCounter = "/board/c.cnt";
constexpr const char* kJournal = "/board/.c.cnt.molven-journal";
constexpr std::uint32_t kDoorUser = 1001;

/// A counter file over a page (its rewrite needs a journal): 1,500 uses after a count of 40.
std::string overAPage() {
  std::string bytes = "40\r\n";
  for (int n = 0; n < 1500; ++n) bytes += "1\r\n";
  return bytes;
}

// A journal made anew is empty, so it is never cut: a network share may refuse the cut (smbnetfs
// answers EIO), and the rewrite goes on all the same.
TEST(CounterJournal, AJournalMadeAnewIsNeverCut) {
  FakeHost host;
  host.files[kCounter] = overAPage();
  int cuts = 0;
  host.fault = [&cuts](Operation operation, const std::string& path) {
    if (operation != Operation::TruncateAt || path != kJournal) return Refusal::None;
    ++cuts;
    return Refusal::DeviceError;
  };
  EXPECT_EQ(countAndRewrite(host).failure, 0);
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(host.files.at(kCounter), "1540\r\n");
}

// A door user's file at the first name: moved aside where the host may move it (a directory of
// the run's user), else passed over for the next name; it keeps its bytes and its owner either way.
TEST(CounterJournal, WhatSquatsTheFirstNameIsMovedAsideWhereTheHostMay) {
  struct Case {
    bool mayMoveAside;
    std::string journalName;  ///< where the journal is written
    std::string squatterAt;   ///< where the squatter's file is afterwards
  };
  const std::string setAside = std::string(kJournal) + ".molven-set-aside-AAAAAA";
  for (const Case& c :
       {Case{true, kJournal, setAside}, Case{false, std::string(kJournal) + "-1", kJournal}}) {
    SCOPED_TRACE(c.mayMoveAside);
    FakeHost host;
    host.files[kCounter] = overAPage();
    host.files[kJournal] = "the door user's";
    host.owners[kJournal] = kDoorUser;
    host.mayMoveAside = c.mayMoveAside;
    std::vector<std::string> made;
    host.fault = [&made, &host](Operation operation, const std::string& path) {
      if (operation == Operation::OpenBeside && !host.files.contains(path)) made.push_back(path);
      return Refusal::None;
    };
    EXPECT_EQ(countAndRewrite(host).failure, 0);
    EXPECT_EQ(host.files.at(kCounter), "1540\r\n");
    EXPECT_EQ(made, std::vector<std::string>{c.journalName});
    EXPECT_EQ(host.files.at(c.squatterAt), "the door user's");
    EXPECT_EQ(host.owners.at(c.squatterAt), kDoorUser);
    EXPECT_EQ(host.files.size(), 2u) << "the journal is removed, nothing else is left";
  }
}

// A file of the run's user that is no journal, moved to the journal's name between the look at
// the names and the open: the open finds another file than the one seen, which is neither read as
// the journal nor removed.
TEST(CounterJournal, AFileMovedToItsNameWhileItIsOpenedIsNeverRemoved) {
  FakeHost host;
  host.files[kCounter] = "5\r\n";
  host.files[kJournal] = "molven rewrite in place\n";
  host.files["/board/d.cnt"] = "500\r\n";
  bool moved = false;
  host.fault = [&](Operation operation, const std::string& path) {
    if (operation == Operation::OpenBeside && path == kJournal && !moved) {
      moved = true;
      host.moveFile("/board/d.cnt", kJournal);
    }
    return Refusal::None;
  };
  countAndRewrite(host);
  ASSERT_TRUE(moved);
  ASSERT_TRUE(host.files.contains(kJournal)) << "door D's counter, moved, is removed";
  EXPECT_EQ(host.files.at(kJournal), "500\r\n") << "door D's counter, moved, keeps every use";
}

}  // namespace
}  // namespace molven
