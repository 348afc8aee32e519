#include "history/history_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "history/history_text.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using testing::FakeHost;
using testing::Operation;

const std::string kHeader(kHistoryHeader);
// One whole block: its record announces one door and is door 1, so this text ends on a block
// boundary.
const std::string kOld = kHeader + "2026-12-24T03:00:00+01:00,1,1,Door One,one.cnt,3\r\n";
const std::string kBlock = "2026-12-25T03:00:00+01:00,1,1,Door One,one.cnt,5\r\n";
// The absolute name that the relative "history.csv" stands for, under which the tests look the
// file up in the host.
const std::string kPath = "/board/history.csv";

class HistoryFileTest : public ::testing::Test {
 protected:
  HistoryFileTest() {
    configuration.doorCount = 1;
    // These names and one.cnt are taken by the board; the last test offers doors.txt and one.cnt
    // as the history and expects 55.
    configuration.plainBulletinPath = "doors.txt";
    configuration.avatarBulletinPath = "doors.avt";
    doors.entries.resize(2);
    doors.entry(1) = {"Door One", "one.cnt", 5};
    host.files["/board/molven.cfg"] = "cfg";
    host.files["/board/one.cnt"] = "5\r\n";
  }

  // Gives `run` the board's molven.cfg as the configuration its open reached.
  void openedConfiguration(molven::Run& run) {
    run.configurationKey = {"/board/molven.cfg", host.identity("/board/molven.cfg")};
  }

  // Opens the history at `path` for a run (for a check, counting its runs) and appends the
  // block; the failure's number, or 0.
  int appendTo(const std::string& path, bool countRuns = false) {
    molven::Run run(host);
    openedConfiguration(run);
    use = {path, countRuns};
    try {
      HistoryFile file(run, configuration, doors, use);
      file.append(kBlock);
    } catch (const RunFailure& failure) {
      return failure.number();
    }
    return 0;
  }

  // Files and fault last for the whole test, so a loop has to set again what an earlier case
  // changed.
  FakeHost host;
  Configuration configuration;
  DoorTable doors;
  HistoryUse use;
};

TEST_F(HistoryFileTest, ANewHistoryIsMadeWholeWithItsHeader) {
  EXPECT_EQ(appendTo("history.csv"), 0);
  EXPECT_EQ(host.files.at(kPath), kHeader + kBlock);
  EXPECT_FALSE(use.found);
  EXPECT_EQ(host.openHandles(), 0u);
}

TEST_F(HistoryFileTest, AHistoryGetsTheBlockAfterItsWholeBlocks) {
  // The last text ends in CR LF, but inside an open quote: that line end belongs to the name and
  // completes no record.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"whole", kOld},
      {"a torn record", kOld + "2026-12-24T03:0"},
      {"a torn quoted name", kOld + "2026-12-25T03:00:00+01:00,1,1,\"Door\r\n"},
  };
  for (const bool counting : {false, true}) {
    for (const auto& [name, bytes] : cases) {
      SCOPED_TRACE(std::string(name) + (counting ? ", counting its runs" : ""));
      host.files[kPath] = bytes;
      EXPECT_EQ(appendTo("history.csv", counting), 0);
      EXPECT_EQ(host.files.at(kPath), kOld + kBlock);
      EXPECT_TRUE(use.found);
      EXPECT_EQ(use.runs, counting ? 1u : 0u);
    }
  }
}

// A run reads a long history's tail only, back to its last block's start, however long that
// block is; a check reads it all to count its runs. Both find the same end of the whole blocks.
TEST_F(HistoryFileTest, ALongHistoryIsAppendedAfterItsLastWholeBlock) {
  std::string days = kHeader;
  // Each line announces one door and so is a block by itself, although all share one time: 3000
  // runs in about 129,000 bytes.
  for (int day = 0; day < 3000; ++day) days += "2026-12-24T03:00:00+01:00,1,1,D,one.cnt,3\r\n";
  std::string wide;  // one block of 2000 doors, longer than the first tail a run reads
  for (int door = 1; door <= 2000; ++door) {
    wide += "2026-12-25T03:00:00+01:00,2000," + std::to_string(door) + ",D,c.cnt,1\r\n";
  }
  struct Case {
    std::string bytes;
    std::uint64_t runs;
    std::size_t whole;  ///< the length of its header and whole blocks
  };
  const std::size_t both = days.size() + wide.size();
  // A half-written wide block sends the end back to days.size(), past some 46,000 bytes of good
  // records. The 200,000 zeros outweigh all the blocks before them, so a short tail would hold no
  // block at all.
  const std::vector<Case> cases = {
      {days, 3000, days.size()},
      {days + wide, 3001, both},
      {days + wide.substr(0, wide.size() / 2), 3000, days.size()},
      {days + wide + wide.substr(0, 100), 3001, both},
      {days + std::string(200000, '\0'), 3000, days.size()},
  };
  for (const bool counting : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes" + (counting ? ", counting" : ""));
      host.files[kPath] = c.bytes;
      EXPECT_EQ(appendTo("history.csv", counting), 0);
      EXPECT_EQ(host.files.at(kPath), c.bytes.substr(0, c.whole) + kBlock);
      EXPECT_EQ(use.runs, counting ? c.runs : 0u);
    }
  }
}

TEST_F(HistoryFileTest, AnEmptyOrHalfHeadedFileGetsTheHeaderFirst) {
  // Seven bytes of header are replaced, not continued or followed by a second header.
  for (const std::string& bytes : {std::string(), kHeader.substr(0, 7)}) {
    host.files[kPath] = bytes;
    EXPECT_EQ(appendTo("history.csv"), 0);
    EXPECT_EQ(host.files.at(kPath), kHeader + kBlock);
  }
}

// A refused write or sync leaves the whole blocks the file held and no part of the new one.
TEST_F(HistoryFileTest, ARefusedAppendLeavesTheWholeBlocks) {
  struct Case {
    Operation operation;
    host::Refusal refusal;
    int failure;
  };
  const std::vector<Case> cases = {
      {Operation::WriteAt, host::Refusal::DiskFull, 61},
      {Operation::WriteAt, host::Refusal::DeviceError, 57},
      {Operation::Sync, host::Refusal::DeviceError, 57},
      {Operation::Sync, host::Refusal::DiskFull, 61},
  };
  for (const Case& c : cases) {
    host.files[kPath] = kOld + "2026-12-24T03:0";
    // Every matching operation on the history is refused, not just the first, so restoring the old
    // end cannot depend on a retry. The torn bytes must go as well: the file ends as kOld, not as
    // it began.
    host.fault = [&](Operation operation, const std::string& path) {
      return operation == c.operation && path == kPath ? c.refusal : host::Refusal::None;
    };
    EXPECT_EQ(appendTo("history.csv"), c.failure);
    EXPECT_EQ(host.files.at(kPath), kOld);
  }
}

TEST_F(HistoryFileTest, ANewHistoryThatCannotBeMadeWholeIsNotMade) {
  // Write fails while the content is being made, Commit once it is complete; neither may leave the
  // target or its ".new" file.
  for (const Operation refused : {Operation::Write, Operation::Commit}) {
    host.fault = [&](Operation operation, const std::string&) {
      return operation == refused ? host::Refusal::DiskFull : host::Refusal::None;
    };
    EXPECT_EQ(appendTo("history.csv"), 61);
    EXPECT_FALSE(host.files.contains(kPath));
    EXPECT_FALSE(host.files.contains(kPath + ".new"));
  }
}

// What keeps a history from being kept stops the run at the open, before the counters, with the
// file as it was.
TEST_F(HistoryFileTest, AHistoryThatCannotBeKeptIsRefusedAtItsOpen) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void(FakeHost&)> set;
    int failure;
  };
  const auto refuse = [](Operation refused, host::Refusal refusal) {
    return [=](FakeHost& h) {
      h.fault = [=](Operation operation, const std::string&) {
        return operation == refused ? refusal : host::Refusal::None;
      };
    };
  };
  const std::vector<Case> cases = {
      {"not a history", "history.csv", [](FakeHost& h) { h.files[kPath] = "1234\r\n"; }, 54},
      {"a counter file", "one.cnt", [](FakeHost&) {}, 55},
      {"molven.cfg", "MOLVEN.CFG/../molven.cfg", [](FakeHost&) {}, 55},
      {"a bulletin", "doors.txt", [](FakeHost& h) { h.files["/board/doors.txt"] = ""; }, 55},
      {"an unsafe step", "history.csv", refuse(Operation::OpenReadWrite, host::Refusal::Unsafe),
       75},
      {"no room for a new file", "history.csv",
       refuse(Operation::ProbeCreate, host::Refusal::AccessDenied), 75},
      {"a bad name", "history;1.csv", [](FakeHost&) {}, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.fault = nullptr;
    host.files.erase(kPath);
    c.set(host);
    const auto before = host.files;
    molven::Run run(host);
    openedConfiguration(run);
    use.path = c.path;
    try {
      HistoryFile file(run, configuration, doors, use);
      ADD_FAILURE() << "opened";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number(), c.failure);
    }
    EXPECT_EQ(host.files, before);
  }
}

}  // namespace
}  // namespace molven
