// Reading straight from an input channel's buffer: the look-ahead of the end-of-file test and the
// fast path of number fields, which must give what the general rules give, byte for byte.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "support/channel_bytes.h"
#include "support/failure_of.h"
#include "support/fake_host.h"
#include "textio/field_reader.h"
#include "textio/plain_count.h"

namespace molven {
namespace {

using testing::FakeHost;
using testing::failureOf;

// An input channel over `bytes`, on channel 1 with `bufferLength`.
class BufferedReadTest : public ::testing::Test {
 protected:
  Channel& open(const std::string& bytes, std::int16_t bufferLength = -1) {
    host.files["/board/c.cnt"] = bytes;
    channels.openChannel("c.cnt", 1, bufferLength, OpenMode::Input);
    return channels.channelForReading(1);
  }
  // Every byte left on channel 1.
  std::string rest() { return testing::bytesLeft(channels, 1); }

  FakeHost host;
  ChannelTable channels{host};
};

TEST_F(BufferedReadTest, APeekTakesNothingAndA1AIsTheEndForGood) {
  Channel& channel = open(std::string("ab\x1A" "c", 4));
  EXPECT_EQ(channels.peekByte(channel, Where::current()), 'a');
  EXPECT_EQ(channels.peekByte(channel, Where::current()), 'a');
  EXPECT_EQ(channels.readByte(channel, Where::current()), 'a');
  EXPECT_EQ(channels.readByte(channel, Where::current()), 'b');
  EXPECT_EQ(channels.peekByte(channel, Where::current()), kEndOfData);
  EXPECT_TRUE(ChannelTable::bufferedBytes(channel).empty()) << "nothing is buffered after the end";
  EXPECT_EQ(rest(), "");
}

// Which fields the fast path takes, with what Count, and what it leaves to the next read.
TEST_F(BufferedReadTest, TheFastPathTakesOnlyTheUsualCounterLine) {
  struct Case {
    std::string bytes;
    std::int16_t bufferLength;
    bool taken;
    Count count;
    std::string left;
  };
  const std::vector<Case> cases = {
      {"1\r\n2\r\n", -1, true, 1, "2\r\n"},
      {"0042,7", -1, true, 42, "7"},
      {"999999999\r\n", -1, true, 1e9f, ""},     // nine digits, rounded once to single
      {"16777217\r\n", -1, true, 16777216, ""},  // halfway between two singles: to the even one
      {"1234567890\r\n", -1, false, 0, "1234567890\r\n"},  // ten digits
      {"1\r\n", 2, false, 0, "1\r\n"},           // the LF is beyond the buffer
      {"12", -1, false, 0, "12"},                // the field runs to the end of the buffer
      {std::string("12\x1A" "\r\n", 5), -1, false, 0, "12"},
      {std::string("1\r\x1A", 3), -1, false, 0, "1\r"},
      {"1\n2", -1, false, 0, "1\n2"},            // a lone LF goes to the general rules
      {"1\r2", -1, false, 0, "1\r2"},
      {"1 \r\n", -1, false, 0, "1 \r\n"},
      {"-1\r\n", -1, false, 0, "-1\r\n"},
      {" 1\r\n", -1, false, 0, " 1\r\n"},
      {"\r\n", -1, false, 0, "\r\n"},
      {"", -1, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Channel& channel = open(c.bytes, c.bufferLength);
    channels.peekByte(channel, Where::current());  // the first refill, as the end-of-file test
    Count count = -1;
    EXPECT_EQ(takeBufferedPlainCount(channel, count), c.taken);
    if (c.taken) {
      EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(rest(), c.left);
    channels.closeChannel(1);
  }
}

// What reading a file number field after number field gave.
struct Fields {
  std::vector<Count> counts;
  int failure = 0;  ///< of the read that ended it, or 0 when the end-of-file test ended it
  bool operator==(const Fields&) const = default;
};

// Runs `read` on channel 1, open on a file of `bytes` with `bufferLength`; gives the failure
// number it ended with, or 0.
int readFile(const std::string& bytes, std::int16_t bufferLength,
             const std::function<void(ChannelTable&)>& read) {
  FakeHost host;
  host.files["/board/c.cnt"] = bytes;
  ChannelTable channels{host};
  channels.openChannel("c.cnt", 1, bufferLength, OpenMode::Input);
  return failureOf([&] { read(channels); });
}

// Reads every number field of `bytes` through a buffer of `bufferLength`.
Fields readNumbers(const std::string& bytes, std::int16_t bufferLength) {
  Fields fields;
  fields.failure = readFile(bytes, bufferLength, [&](ChannelTable& channels) {
    while (!atEndOfFile(channels, 1)) fields.counts.push_back(readNumberField(channels, 1));
  });
  return fields;
}

// What summing a file's number fields in one go gave.
struct Sum {
  Count sum = 0;
  Count last = 0;
  int failure = 0;
  bool operator==(const Sum&) const = default;
};

// Sums every number field of `bytes` through a buffer of `bufferLength` with addNumberFields.
Sum sumNumbers(const std::string& bytes, std::int16_t bufferLength) {
  Sum sum;
  sum.failure = readFile(bytes, bufferLength, [&](ChannelTable& channels) {
    addNumberFields(channels, 1, sum.sum, sum.last);
  });
  return sum;
}

// The sum the fields read one by one give, each added in one single-precision addition.
Sum sumOf(const Fields& fields) {
  Sum sum;
  sum.failure = failureOf([&] {
    for (const Count count : fields.counts) {
      sum.last = count;
      sum.sum = storeCount(sum.sum + count);
    }
  });
  if (sum.failure == 0) sum.failure = fields.failure;
  return sum;
}

// With a buffer of one byte no field lies whole in the buffer, so every field takes the general
// path: that reading is the reference for buffers that put field after field in the fast path,
// and refill boundaries at every place in a field, its CR LF or the byte after it.
TEST(BufferedNumberFields, GiveWhatTheGeneralRulesGive) {
  std::vector<std::string> files = {
      std::string(600, '1'),                       // one field longer than 255 bytes
      "1\r\n" + std::string(300, '7') + ",2\r\n",
      std::string("1\r\n2\r\n\x1A" "3\r\n", 9),    // a 0x1A where the next field would start
      "1\r\n2\r\n   ",                             // a last line of spaces: failure 62
      "1E39\r\n",                                  // overflow: failure 6
      "1\r\n1\r\n1\r\n2\r\n9\r\n",                     // one digit and CR LF, line after line
      "3E38\r\n3E38\r\n",                            // a sum beyond the Count range: failure 6
  };
  // Whole numbers, and runs of the same line, are added in one step while that is exact: after a
  // sum that is not a whole number (beyond 2^23 its half is lost), across 2^24 (beyond which
  // adding 1 no longer changes a single), after a count that rounds to 2^24, after a negative sum
  // (from which a count beyond 2^24 still rounds first), and across refills.
  const auto lines = [](const std::string& line, int times) {
    std::string bytes;
    for (int n = 0; n < times; ++n) bytes += line;
    return bytes;
  };
  for (const std::string first : {".5\r\n", "8388607.5\r\n", "16777200\r\n", "16777217\r\n",
                                   "-16777216\r\n", "-3\r\n", "0\r\n"}) {
    files.push_back(first + lines("1\r\n", 40));
    files.push_back(first + lines("9\r\n", 20) + lines("1\r\n2\r\n", 10));
  }
  files.push_back("-16777216\r\n16777217\r\n1\r\n");
  files.push_back(lines("1\r\n", 200) + "2\r\n" + lines("1\r\n", 200));
  // Counter files made of what they hold in practice and what breaks the usual line.
  const std::vector<std::string> pieces = {"1",  "7",  "42", "123456789", "1234567890", "\r\n",
                                           "\r", "\n", ",",  " ",         "-",          ".5",
                                           "E2", "\x1A", std::string(1, '\0')};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() + 8);
  for (int file = 0; file < 300; ++file) {
    std::string bytes;
    while (bytes.size() < 40) {
      const std::size_t piece = pick(random);
      bytes += piece < pieces.size() ? pieces[piece] : "1\r\n";  // mostly the usual line
    }
    files.push_back(bytes);
  }
  for (const std::string& bytes : files) {
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 60)));
    const Fields reference = readNumbers(bytes, 1);
    for (const std::int16_t bufferLength : std::initializer_list<std::int16_t>{2, 3, 5, 7, 512}) {
      EXPECT_EQ(readNumbers(bytes, bufferLength), reference) << "buffer " << bufferLength;
      EXPECT_EQ(sumNumbers(bytes, bufferLength), sumOf(reference)) << "buffer " << bufferLength;
    }
  }
}

}  // namespace
}  // namespace molven
