// The counter file as the one owner of a door's counter from its count to its rewrite: what it
// holds, and that it lets go of it whatever ends the count.

#include "counters/counter_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/counter_rewrite.h"
#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using host::Refusal;
using testing::countAndRewrite;
using testing::failureOf;
using testing::FakeHost;
using testing::Operation;

constexpr const char* kCounter = "/board/c.cnt";

// Whatever ends a count -- its hold, its reading or its rewrite -- the file is let go of and its
// channel is closed, so the failure exit finds nothing of it left to write.
TEST(CounterFile, WhateverEndsTheCountTheFileAndItsChannelAreLetGo) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<Operation> refused;  ///< refused as a device error
    int failure;
  };
  for (const Case& c : {Case{"a lock refused", "1\r\n", Operation::HoldExclusive, 57},
                        Case{"a read refused", "1\r\n", Operation::Read, 57},
                        Case{"a field that is no number", "40000%\r\n", std::nullopt, 13},
                        Case{"a rewrite refused", "1\r\n", Operation::WriteAt, 57},
                        Case{"a sync refused", "1\r\n", Operation::Sync, 57}}) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.files[kCounter] = c.bytes;
    host.fault = [&](Operation operation, const std::string&) {
      return operation == c.refused ? Refusal::DeviceError : Refusal::None;
    };
    molven::Run run(host);
    HeldCounters held;
    EXPECT_EQ(countAndRewrite(run, held, 2).failure, c.failure);
    EXPECT_TRUE(run.channels.openNumbers().empty());
    EXPECT_EQ(host.openHandles(), 0u);
  }
}

TEST(CounterFile, AFileHeldOnceInTheRunIsNotHeldAgain) {
  FakeHost host;
  host.files[kCounter] = "2\r\n";
  molven::Run run(host);
  HeldCounters held;
  ASSERT_EQ(countAndRewrite(run, held, 2).failure, 0);
  EXPECT_EQ(countAndRewrite(run, held, 2).failure, 55);
  EXPECT_EQ(host.files[kCounter], "2\r\n");
  EXPECT_EQ(host.openHandles(), 0u);
}

// A file that may not be written is counted all the same, on a channel of its own, and its
// rewrite fails as an output open of it does; a console device is never held.
TEST(CounterFile, AFileThatCannotBeHeldIsCountedAndWrittenAsAnyChannelsFile) {
  FakeHost host;
  host.files[kCounter] = "3\r\n4\r\n";
  host.fault = [](Operation operation, const std::string&) {
    return operation == Operation::OpenReadWrite || operation == Operation::OpenWrite
               ? Refusal::AccessDenied
               : Refusal::None;
  };
  molven::Run run(host);
  HeldCounters held;
  EXPECT_EQ(countAndRewrite(run, held, 2).failure, 75);
  EXPECT_EQ(host.files[kCounter], "3\r\n4\r\n");
  EXPECT_TRUE(held.empty());

  host.standardInput = "5\r\n";
  const int failure = failureOf([&] {
    CounterFile counter(run, "KYBD:", 2, held);
    Count sum = 0;
    Count last = 0;
    counter.sum(sum, last);
    EXPECT_EQ(sum, 5);
  });
  EXPECT_EQ(failure, 0);
  EXPECT_TRUE(held.empty());
}

}  // namespace
}  // namespace molven
