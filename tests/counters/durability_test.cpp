// What a counter file holds after a crash of the system, on a host that drops every change not
// made durable: a finished rewrite is kept, and a crash at any call of a run neither loses a use
// nor counts one twice.

#include <gtest/gtest.h>

#include "support/crash_board.h"

namespace molven {
namespace {

using testing::counterHolding;
using testing::crashBoard;
using testing::FakeHost;
using testing::kLargeCounter;
using testing::kLargeUses;
using testing::kSmallCounter;
using testing::kSmallUses;
using testing::runStoppingAt;

TEST(CounterDurability, ARewriteFinishedBeforeACrashIsKept) {
  FakeHost host = crashBoard();
  ASSERT_TRUE(runStoppingAt(host));
  host.crash();
  EXPECT_EQ(host.files[kSmallCounter], counterHolding(kSmallUses));
  EXPECT_EQ(host.files[kLargeCounter], counterHolding(kLargeUses));
}

TEST(CounterDurability, ACrashAtAnyCallOfARunLosesNoUseAndCountsNoneTwice) {
  for (int stop = 0;; ++stop) {
    SCOPED_TRACE("crashed at call " + std::to_string(stop));
    FakeHost host = crashBoard();
    const bool finished = runStoppingAt(host, stop);
    host.crash();
    host.files[kSmallCounter] += "1\r\n";  // doors append before the next run
    host.files[kLargeCounter] += "1\r\n1\r\n";
    ASSERT_TRUE(runStoppingAt(host));
    EXPECT_EQ(host.files[kSmallCounter], counterHolding(kSmallUses + 1));
    EXPECT_EQ(host.files[kLargeCounter], counterHolding(kLargeUses + 2));
    EXPECT_FALSE(host.files.contains("/board/.large.cnt.molven-journal"))
        << "the next run removes the journal";
    if (finished) break;  // no later call to crash at
  }
}

}  // namespace
}  // namespace molven
