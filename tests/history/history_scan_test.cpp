/*
 * Feeds history bytes to a HistoryScanner and checks the shape it reports: the kind, the number of
 * whole blocks and the offset where they end. Every text goes through shapeOf, which scans it
 * whole and again in pieces, so each case also tests the state the scanner carries between calls
 * of add. The two tests divide damage in two: a file cut short is still a history, while bytes no
 * cut explains make it foreign.
 */
#include "history/history_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_text.h"

namespace molven {
namespace {

using Kind = HistoryShape::Kind;

const std::string kHeader(kHistoryHeader);
// Two records but three line ends: the one before " go" is inside quotes, next to doubled quotes
// and a comma, and must end neither field nor record.
const std::string kBlock1 =
    "2026-12-25T03:00:00+01:00,2,1,Door One,C1.CNT,1234\r\n"
    "2026-12-25T03:00:00+01:00,2,2,\"Say \"\"hi\"\",\r\n go\",DOORS\\C2.CNT,1.5\r\n";
const std::string kBlock2 = "2026-12-26T03:00:00-03:30,1,1,Door One,C1.CNT,1300\r\n";

// The shape of `bytes`, added in pieces of every length from one byte to all of them.
HistoryShape shapeOf(const std::string& bytes) {
  HistoryScanner whole;
  whole.add(bytes);
  const HistoryShape shape = whole.shape();
  // One-byte pieces split each CR LF and each doubled quote, so a decision that needs the next
  // byte has to wait for the next add.
  for (std::size_t piece = 1; piece < bytes.size(); ++piece) {
    HistoryScanner scanner;
    for (std::size_t at = 0; at < bytes.size(); at += piece) scanner.add(bytes.substr(at, piece));
    const HistoryShape pieced = scanner.shape();
    EXPECT_TRUE(pieced.kind == shape.kind && pieced.runs == shape.runs &&
                pieced.wholeEnd == shape.wholeEnd)
        << "in pieces of " << piece;
  }
  return shape;
}

struct Case {
  const char* name;
  std::string bytes;
  Kind kind;
  std::uint64_t runs;
  // Counted from the start of the file, header included; 0 while the header itself is incomplete.
  std::uint64_t wholeEnd;
};

TEST(HistoryScan, FindsTheWholeBlocksAndWhereTheyEnd) {
  const std::uint64_t header = kHeader.size();
  const std::uint64_t one = header + kBlock1.size();
  const std::uint64_t two = one + kBlock2.size();
  // One missing LF costs the whole block, and so does a missing second record: the first announces
  // two doors, so the end falls back to the header. The cut inside the quoted line end leaves a
  // last CR, which counts as torn and not as a lone CR.
  const std::vector<Case> cases = {
      {"empty", "", Kind::Empty, 0, 0},
      {"part of the header", kHeader.substr(0, 10), Kind::Empty, 0, 0},
      {"the header alone", kHeader, Kind::History, 0, header},
      {"one block", kHeader + kBlock1, Kind::History, 1, one},
      {"two blocks", kHeader + kBlock1 + kBlock2, Kind::History, 2, two},
      {"a block torn inside a record", kHeader + kBlock1 + kBlock2.substr(0, 20), Kind::History, 1,
       one},
      {"a block torn before its LF", kHeader + kBlock1.substr(0, kBlock1.size() - 1), Kind::History,
       0, header},
      {"a block torn inside a quoted line end",
       kHeader + kBlock1.substr(0, kBlock1.find("\r\n go") + 1), Kind::History, 0, header},
      {"a block short of records", kHeader + kBlock1.substr(0, kBlock1.find("\r\n") + 2),
       Kind::History, 0, header},
      {"zeros after the last block", kHeader + kBlock1 + std::string(300, '\0'), Kind::History, 1,
       one},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HistoryShape shape = shapeOf(c.bytes);
    EXPECT_EQ(shape.kind, c.kind);
    EXPECT_EQ(shape.runs, c.runs);
    EXPECT_EQ(shape.wholeEnd, c.wholeEnd);
  }
}

TEST(HistoryScan, AnythingButHeaderAndRecordsIsNoHistory) {
  const std::string record = "2026-12-26T03:00:00+01:00,1,1,Door One,C1.CNT,5\r\n";
  // Each text has a fault that more bytes at its end could not mend. In the last one, 30 bytes
  // keep the time (25) and ",1,1,", so the line closes with four fields and a good record follows
  // it.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a counter file", "1234\r\n"},
      {"a header in LF lines", "run,doors,door,name,counter_file,count\n"},
      {"a record of five fields", kHeader + "2026-12-26T03:00:00+01:00,1,1,Door One,5\r\n"},
      {"a record of seven fields", kHeader + "2026-12-26T03:00:00+01:00,1,1,D,C,5,6\r\n"},
      {"a run in another shape", kHeader + "2026-12-26 03:00:00+01:00,1,1,D,C,5\r\n"},
      {"a run in UTC's letter", kHeader + "2026-12-26T03:00:00Z,1,1,D,C,5\r\n"},
      {"no doors", kHeader + "2026-12-26T03:00:00+01:00,0,1,D,C,5\r\n"},
      {"a door out of order", kHeader + "2026-12-26T03:00:00+01:00,2,2,D,C,5\r\n"},
      {"a block of two runs",
       kHeader + "2026-12-26T03:00:00+01:00,2,1,D,C,5\r\n2026-12-27T03:00:00+01:00,2,2,D,C,5\r\n"},
      {"a lone LF", kHeader + "2026-12-26T03:00:00+01:00,1,1,D\n,C,5\r\n"},
      {"a lone CR", kHeader + "2026-12-26T03:00:00+01:00,1,1,D\r,C,5\r\n"},
      {"a quote inside a plain field", kHeader + "2026-12-26T03:00:00+01:00,1,1,D\"x,C,5\r\n"},
      {"text after a closing quote", kHeader + "2026-12-26T03:00:00+01:00,1,1,\"D\"x,C,5\r\n"},
      {"a torn block followed by more", kHeader + record.substr(0, 30) + "\r\n" + record},
  };
  for (const auto& [name, bytes] : cases) {
    // Only the kind matters here, though shapeOf still requires runs and wholeEnd to agree between
    // piece lengths.
    EXPECT_EQ(shapeOf(bytes).kind, Kind::Foreign) << name;
  }
}

}  // namespace
}  // namespace molven
