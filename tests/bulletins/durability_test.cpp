// What a bulletin holds after a crash of the system, on a host that drops every change not made
// durable: the bulletin of an earlier run whole, or this run's whole, never a part of either, and
// no file of the run's own left beside it.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "support/crash_board.h"

namespace molven {
namespace {

using testing::crashBoard;
using testing::FakeHost;
using testing::kAvatarBulletin;
using testing::kPlainBulletin;
using testing::runStoppingAt;

/// The bulletins a run of the crash board writes.
struct Bulletins {
  std::string plain;
  std::string avatar;
};

Bulletins newBulletins() {
  FakeHost host = crashBoard();
  EXPECT_TRUE(runStoppingAt(host));
  return {host.files[kPlainBulletin], host.files[kAvatarBulletin]};
}

TEST(BulletinDurability, BulletinsWrittenBeforeACrashAreKept) {
  const Bulletins written = newBulletins();
  FakeHost host = crashBoard();
  ASSERT_TRUE(runStoppingAt(host));
  host.crash();
  EXPECT_EQ(host.files[kPlainBulletin], written.plain);
  EXPECT_EQ(host.files[kAvatarBulletin], written.avatar);
}

TEST(BulletinDurability, ACrashAtAnyCallLeavesEachBulletinWholeOldOrWholeNew) {
  const Bulletins written = newBulletins();
  for (int stop = 0;; ++stop) {
    SCOPED_TRACE("crashed at call " + std::to_string(stop));
    FakeHost host = crashBoard();
    const bool finished = runStoppingAt(host, stop);
    host.crash();
    EXPECT_TRUE(host.files[kPlainBulletin] == "old plain" ||
                host.files[kPlainBulletin] == written.plain);
    EXPECT_TRUE(host.files[kAvatarBulletin] == "old avatar" ||
                host.files[kAvatarBulletin] == written.avatar);
    EXPECT_EQ(std::count_if(host.files.begin(), host.files.end(),
                            [](const auto& file) { return file.first.ends_with(".new"); }),
              0)
        << "no replacement is left beside a bulletin";
    if (finished) break;
  }
}

}  // namespace
}  // namespace molven
