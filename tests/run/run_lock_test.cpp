// The run lock's choice of its file on the fake host: the file a run makes is removed as the run
// lets go of it; what squats the first name is moved aside where the host may, else passed over;
// where every name is squatted the configuration itself is locked; a check never makes a lock file.

#include "run/run_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_host.h"

namespace molven {
namespace {

using host::Refusal;
using testing::FakeHost;
using testing::Operation;

constexpr const char* kConfiguration = "/board/molven.cfg";
constexpr const char* kLock = "/board/.molven.cfg.molven-lock";
constexpr std::uint32_t kDoorUser = 1001;
constexpr std::chrono::milliseconds kBound{10};

/// A board with its configuration, whose description locks are noted in `locked`.
FakeHost board(std::vector<std::string>& locked) {
  FakeHost host;
  host.files[kConfiguration] = "board\r\n";
  host.fault = [&locked](Operation operation, const std::string& path) {
    if (operation == Operation::LockDescription) locked.push_back(path);
    return Refusal::None;
  };
  return host;
}

/// Puts a door user's file at the lock's name `name`.
void squat(FakeHost& host, const std::string& name) {
  host.files[name] = "door";
  host.owners[name] = kDoorUser;
}

TEST(RunLock, ARunMakesItsLockFileAndRemovesItAsItLetsGo) {
  std::vector<std::string> locked;
  FakeHost host = board(locked);
  std::unique_ptr<host::File> lock;
  ASSERT_EQ(lockRun(host, kConfiguration, LockFileUse::Make, kBound, lock), Refusal::None);
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(host.files.contains(kLock));
  EXPECT_EQ(locked, std::vector<std::string>{kLock});
  lock.reset();
  EXPECT_FALSE(host.files.contains(kLock));
  EXPECT_EQ(host.openHandles(), 0U);
}

// A door user's file at the first name keeps its bytes and its owner either way.
TEST(RunLock, WhatSquatsTheFirstNameIsMovedAsideWhereTheHostMayElsePassedOver) {
  struct Case {
    bool mayMoveAside;
    std::string lockAt;      ///< where the run's lock file is
    std::string squatterAt;  ///< where the squatter's file is afterwards
  };
  const std::string setAside = std::string(kLock) + ".molven-set-aside-AAAAAA";
  for (const Case& c :
       {Case{true, kLock, setAside}, Case{false, std::string(kLock) + "-1", kLock}}) {
    SCOPED_TRACE(c.mayMoveAside);
    std::vector<std::string> locked;
    FakeHost host = board(locked);
    host.mayMoveAside = c.mayMoveAside;
    squat(host, kLock);
    std::unique_ptr<host::File> lock;
    ASSERT_EQ(lockRun(host, kConfiguration, LockFileUse::Make, kBound, lock), Refusal::None);
    EXPECT_EQ(locked.back(), c.lockAt);
    EXPECT_EQ(host.files.at(c.squatterAt), "door");
    EXPECT_EQ(host.owners.at(c.squatterAt), kDoorUser);
    lock.reset();
    EXPECT_FALSE(host.files.contains(c.lockAt)) << "the lock file is removed";
  }
}

TEST(RunLock, WhereEveryNameIsSquattedTheConfigurationItselfIsLocked) {
  std::vector<std::string> locked;
  FakeHost host = board(locked);
  host.mayMoveAside = false;
  squat(host, kLock);
  for (int alternative = 1; alternative < 8; ++alternative) {
    squat(host, std::string(kLock) + "-" + std::to_string(alternative));
  }
  const std::size_t files = host.files.size();
  std::unique_ptr<host::File> lock;
  ASSERT_EQ(lockRun(host, kConfiguration, LockFileUse::Make, kBound, lock), Refusal::None);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(locked, std::vector<std::string>{kConfiguration});
  EXPECT_EQ(host.files.size(), files) << "no file is made";
}

// A check takes the lock of a lock file there (and leaves it there); with none, no run is under
// way, and it holds a handle where a run would hold its lock.
TEST(RunLock, ACheckFindsALockFileButNeverMakesOne) {
  for (const bool lockFileThere : {true, false}) {
    SCOPED_TRACE(lockFileThere);
    std::vector<std::string> locked;
    FakeHost host = board(locked);
    if (lockFileThere) host.files[kLock];
    const std::size_t files = host.files.size();
    std::unique_ptr<host::File> lock;
    ASSERT_EQ(lockRun(host, kConfiguration, LockFileUse::FindOnly, kBound, lock), Refusal::None);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(locked, lockFileThere ? std::vector<std::string>{kLock} : std::vector<std::string>{});
    lock.reset();
    EXPECT_EQ(host.files.size(), files) << "nothing is made or removed";
  }
}

}  // namespace
}  // namespace molven
