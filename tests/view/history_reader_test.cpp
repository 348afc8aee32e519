/*
 * Checks what a HistoryReader delivers for whole, cut and malformed door histories. readIn feeds a
 * text in pieces of a chosen size into a reader whose sink, BlockLog, writes each block as one
 * string; a HistoryError is added after the blocks as a last string. The same text must give the
 * same result whatever the piece size, so every case runs at several. The two tests draw the line
 * between an unfinished end, which is left out silently, and damage elsewhere, which is an error
 * with its line.
 */
#include "view/history_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/view/history_text.h"
#include "view/history_error.h"

namespace molven::view {
namespace {

using testing::block;
using testing::kHistoryHeader;

/// Writes each block down as "run day: door name file count; ..." for comparison.
class BlockLog final : public HistoryBlockSink {
 public:
  // Needs at least one record, since run and day are taken from the first for the whole block. The
  // text is built by copying, so nothing of `records` is kept after the call.
  void block(std::span<const HistoryRecord> records) override {
    std::string text = records.front().run + ' ' + std::to_string(records.front().day) + ':';
    for (const HistoryRecord& record : records) {
      // std::to_string writes a floating-point count with six decimals, which is why 1.5 is
      // expected as 1.500000.
      text += ' ' + std::to_string(record.door) + ' ' + record.name + ' ' + record.counterFile +
              ' ' + std::to_string(record.count) + ';';
    }
    blocks.push_back(text);
  }
  std::vector<std::string> blocks;
};

/// What reading `text` in pieces of `piece` bytes gives: the blocks, or "line N: why".
std::vector<std::string> readIn(const std::string& text, std::size_t piece) {
  BlockLog log;
  HistoryReader reader(log);
  try {
    // `piece` must not be 0, or the loop would never advance. substr shortens the last piece to
    // what is left. An empty text makes no call to feed() at all.
    for (std::size_t at = 0; at < text.size(); at += piece) {
      reader.feed(std::string_view(text).substr(at, piece));
    }
  } catch (const HistoryError& error) {
    // The error ends the feeding, and blocks delivered before it stay in front of it.
    log.blocks.push_back("line " + std::to_string(error.line()) + ": " + error.what());
  }
  return log.blocks;
}

const std::string kRun1 = "2026-12-24T03:00:00+01:00";
const std::string kRun2 = "2026-12-25T03:00:00-05:30";
/// Two runs of two doors, the second's name quoted, and what they read as.
const std::string kTwoRuns =
    std::string(kHistoryHeader) +
    block(kRun1, {{1, "One", "C1.CNT", "10"}, {2, "Say \"hi\", then\r\ngo", "C2.CNT", "1.5"}}) +
    block(kRun2, {{1, "One", "C1.CNT", "12"}, {2, "Two", "DOORS\\C2.CNT", "-2"}});
// The doubled quotes are single again and the CR LF inside the name is kept. 20811 is the day as a
// count from 1970-01-01.
const std::string kFirstRead = kRun1 +
                               " 20811: 1 One C1.CNT 10.000000; 2 Say \"hi\", then\r\ngo C2.CNT "
                               "1.500000;";
const std::string kSecondRead =
    kRun2 + " 20812: 1 One C1.CNT 12.000000; 2 Two DOORS\\C2.CNT -2.000000;";

TEST(HistoryReader, ReadsWholeBlocksAndLeavesOutATornLastOne) {
  // Drops only the CR LF. The fields look complete, but without the line end a count of -2 could
  // be the start of -25, so the record does not count and its block is left out.
  const std::string torn = kTwoRuns.substr(0, kTwoRuns.size() - 2);
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> blocks;
  };
  // Searching for the second run followed by ",2,2" finds its second record, so that cut leaves
  // one record of two. The cut at "then" falls inside the first block's quoted name, so not even
  // the first run is delivered.
  const Case cases[] = {
      {"two runs", kTwoRuns, {kFirstRead, kSecondRead}},
      {"empty", "", {}},
      {"header only", std::string(kHistoryHeader), {}},
      {"header cut short", "run,doors,do", {}},
      {"last record without its CR LF", torn, {kFirstRead}},
      {"last record without its LF", kTwoRuns.substr(0, kTwoRuns.size() - 1), {kFirstRead}},
      {"last block short of a record",
       kTwoRuns.substr(0, kTwoRuns.find(kRun2 + ",2,2")),
       {kFirstRead}},
      {"cut inside a quoted field", kTwoRuns.substr(0, kTwoRuns.find("then")), {}},
      {"exponent and negative zero",
       std::string(kHistoryHeader) + block(kRun1, {{1, "A", "A", "1e+20"}, {2, "B", "B", "-0"}}),
       {kRun1 + " 20811: 1 A A 100000000000000000000.000000; 2 B B -0.000000;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pieces of one byte split every CR from its LF and every pair of doubled quotes; a piece
    // longer than the text feeds it all at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.text.size() + 1}) {
      EXPECT_EQ(readIn(c.text, piece), c.blocks) << "in pieces of " << piece;
    }
  }
}

TEST(HistoryReader, NamesTheLineOfAMalformedRecordOrAnInnerTornBlock) {
  const std::string header(kHistoryHeader);
  const std::string good = block(kRun1, {{1, "A", "A.CNT", "1"}});
  const auto record = [&](const std::string& fields) { return header + fields + "\r\n"; };
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"not a history", "door,count\r\n",
       "line 1: not the header of a door history (run,doors,door,name,counter_file,count)"},
      {"too few fields", record(kRun1 + ",1,1,A,1"), "line 2: a record has 5 fields, not 6"},
      {"too many fields", record(kRun1 + ",1,1,A,B,1,"), "line 2: a record has 7 fields, not 6"},
      {"an empty line", header + good + "\r\n", "line 3: a record has 1 field, not 6"},
      {"a lone LF", header + kRun1 + ",1,1,A,A,1\n", "line 2: a line ended by LF without CR"},
      {"a lone CR", header + kRun1 + ",1,1,A\r,A,1\r\n", "line 2: a CR that is not followed by LF"},
      {"a quote inside a field", record(kRun1 + ",1,1,A\"B,A,1"),
       "line 2: a double quote inside a field that is not quoted"},
      {"text after a quote", record(kRun1 + ",1,1,\"A\"B,A,1"),
       "line 2: text after the closing quote of a field"},
      {"run without offset", record("2026-12-24T03:00:00,1,1,A,A,1"),
       "line 2: the run '2026-12-24T03:00:00' is not a date and time YYYY-MM-DDThh:mm:ss+hh:mm"},
      {"run in Z", record("2026-12-24T03:00:00Z00:00,1,1,A,A,1"),
       "line 2: the run '2026-12-24T03:00:00Z00:00' is not a date and time "
       "YYYY-MM-DDThh:mm:ss+hh:mm"},
      {"no such day", record("2026-02-29T03:00:00+01:00,1,1,A,A,1"),
       "line 2: the run '2026-02-29T03:00:00+01:00' is not a date and time "
       "YYYY-MM-DDThh:mm:ss+hh:mm"},
      {"doors 0", record(kRun1 + ",0,1,A,A,1"),
       "line 2: doors and door must be whole numbers from 1"},
      {"door not a number", record(kRun1 + ",1,one,A,A,1"),
       "line 2: doors and door must be whole numbers from 1"},
      {"count not a number", record(kRun1 + ",1,1,A,A,12abc"),
       "line 2: the count '12abc' is not a decimal number"},
      {"count in hex", record(kRun1 + ",1,1,A,A,0x1A"),
       "line 2: the count '0x1A' is not a decimal number"},
      {"count empty", record(kRun1 + ",1,1,A,A,"), "line 2: the count '' is not a decimal number"},
      // A field's control bytes and those from 0x7F up reach no terminal as they are.
      {"count with terminal controls", record(kRun1 + ",1,1,A,A,\"1\x1b]2;x\x07\x7f\x9b\xc3\"\"\""),
       "line 2: the count '1\\x1B]2;x\\x07\\x7F\\x9B\\xC3\"' is not a decimal number"},
      {"run with terminal controls", record("2026-12-24T03:00:00\x1b[2J\t,1,1,A,A,1"),
       "line 2: the run '2026-12-24T03:00:00\\x1B[2J\\x09' is not a date and time "
       "YYYY-MM-DDThh:mm:ss+hh:mm"},
      // A quoted CR LF counts as a line: the record after it starts on line 4.
      {"line count through a quoted line end",
       header + block(kRun1, {{1, "A\r\nB", "A", "1"}}) + kRun1 + ",1,1,A,A,x\r\n",
       "line 4: the count 'x' is not a decimal number"},
      {"a torn block before another run",
       header + block(kRun1, {{1, "A", "A", "1"}, {2, "B", "B", "1"}}).substr(0, 29) + "\r\n" +
           good,
       "line 2: a record has 3 fields, not 6"},
      {"a block one record short, then the next run",
       header + kRun1 + ",2,1,A,A,1\r\n" + block(kRun2, {{1, "A", "A", "2"}}),
       "line 2: the run's block ends after 1 of its 2 records, and it is not the last"},
      {"a block whose doors change", header + kRun1 + ",2,1,A,A,1\r\n" + kRun1 + ",3,2,B,B,1\r\n",
       "line 2: the run's block ends after 1 of its 2 records, and it is not the last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {std::size_t{1}, c.text.size() + 1}) {
      const std::vector<std::string> read = readIn(c.text, piece);
      // back() on an empty vector is undefined, so the test stops here if nothing was read.
      ASSERT_FALSE(read.empty());
      // Only the last string is compared, because whole blocks may come before the error, as in
      // the empty line case.
      EXPECT_EQ(read.back(), c.error);
    }
  }
}

}  // namespace
}  // namespace molven::view
