#include "textfiles/field_reader.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using testing::failureOf;
using testing::FakeHost;

// What reading a file field after field gave.
template <class Value>
struct Outcome {
  std::vector<Value> fields;
  int failure = 0;  ///< of the read that cut the file short, or 0
};

// Reads `bytes` as a file on a channel with `bufferLength`, with `read`, until the end-of-file
// test is true or a read fails; at the end checks that one more read fails with 62.
template <class Read>
auto readFile(const std::string& bytes, std::int16_t bufferLength, Read read) {
  FakeHost host;
  host.files["/board/c.txt"] = bytes;
  ChannelTable channels{host};
  channels.openChannel("c.txt", 1, bufferLength, OpenMode::Input);
  Outcome<decltype(read(channels))> outcome;
  outcome.failure = failureOf([&] {
    for (int fields = 0; fields < 16 && !atEndOfFile(channels, 1); ++fields) {
      outcome.fields.push_back(read(channels));
    }
  });
  if (outcome.failure == 0) {
    EXPECT_TRUE(atEndOfFile(channels, 1)) << "the end-of-file test stays true";
    EXPECT_EQ(failureOf([&] { read(channels); }), 62) << "a read at the end";
  }
  return outcome;
}

// Every file is read with the usual buffer and with one of a byte, so that each byte comes from
// its own refill and every put-back crosses one.
constexpr std::int16_t kBufferLengths[] = {-1, 1};

TEST(FieldReaderTest, NumberFields) {
  struct Case {
    std::string bytes;
    std::vector<Count> fields;
    int failure;
  };
  const std::vector<Case> cases = {
      {"1\r\n1\r\n", {1, 1}, 0},
      {"1\r\n1", {1, 1}, 0},
      {"1\r\n1\r\n\x1A", {1, 1}, 0},
      {"1\r\n2\x1A"
       "3\r\n",
       {1, 2},
       0},                          // nothing after a 0x1A is read
      {"1\r\n\r\n", {1, 0}, 0},     // an empty line is an empty field
      {"1\r\n   ", {1}, 62},        // a last line of spaces is not the end, but no field
      {"1\n1\n1\n", {1, 1, 1}, 0},  // a lone LF ends a number field
      {"1\n\n", {1, 0}, 0},
      {"1\n\r\n", {1, 0}, 0},      // the CR after a lone LF is not consumed with it
      {"1  \n2\n", {1, 2}, 0},     // nor is an LF after the spaces that end a field
      {"1\r\r\n2", {1, 0, 2}, 0},  // a CR takes only an LF with it
      {"1 2 3\r\n", {1, 2, 3}, 0},
      {"1,,2", {1, 0, 2}, 0},
      {"1 , 2", {1, 2}, 0},
      {"1\t2", {12}, 0},
      {"  7  ", {7}, 0},
      {"12abc", {12}, 0},
      {"abc", {0}, 0},
      {"\"5\"", {0}, 0},  // a quote is an ordinary byte of a number
      {"\"5,6\"", {0, 6}, 0},
      {std::string("1\0"
                   "2,3",
                   5),
       {12, 3},
       0},
      {"1E39", {}, 6},
      {"1" + std::string(511, ' ') + "2", {1, 2}, 0},          // the put-back byte opens a refill
      {"1" + std::string(509, ' ') + "2\r\n3", {1, 2, 3}, 0},  // the LF opens a refill
      {std::string(kMaxFieldLength, '0') + ",4", {0, 4}, 0},
      {std::string(kMaxFieldLength + 1, '0'), {}, 5},
  };
  for (const std::int16_t bufferLength : kBufferLengths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "buffer " << bufferLength << ": "
                                        << ::testing::PrintToString(c.bytes.substr(0, 40)));
      const auto outcome = readFile(c.bytes, bufferLength, [](ChannelTable& channels) {
        return readNumberField(channels, 1);
      });
      EXPECT_EQ(outcome.fields, c.fields);
      EXPECT_EQ(outcome.failure, c.failure);
    }
  }
}

TEST(FieldReaderTest, TextFields) {
  struct Case {
    std::string bytes;
    std::vector<Text> fields;
    int failure;
  };
  const std::string longest(kMaxFieldLength, 'y');
  const std::vector<Case> cases = {
      {"  Main Board  \r\n", {"Main Board"}, 0},
      {"\"  Main Board  \"\r\n", {"  Main Board  "}, 0},
      {"\"a, b\r\nc\"\r\nd", {"a, b\r\nc", "d"}, 0},
      {"\t ab \t ,x", {"ab \t", "x"}, 0},  // leading tabs go, trailing tabs stay
      {"1 2\r\n", {"1 2"}, 0},
      {"abc\ndef\r\n", {"abcdef"}, 0},        // a lone LF does not end a text field
      {"ab\n\rcd\r\nef", {"abcd", "ef"}, 0},  // nor does a CR straight after it
      {std::string("a\0b,c", 5), {"ab", "c"}, 0},
      {"x,\"ab,c\r\nd", {"x", "ab,c\r\nd"}, 0},  // an unclosed quote takes the rest
      {"\"abc\"def,x", {"abc", "def", "x"}, 0},
      {"\"ab\"  ,\"cd\"\r\ne", {"ab", "cd", "e"}, 0},
      {"a\r\n\r\n", {"a", ""}, 0},  // a last empty line is one more, empty field
      {"a\r\n  ", {"a"}, 62},
      {std::string(300, 'z') + "\r\n", {std::string(300, 'z')}, 0},
      {std::string(507, 'z') + ",abcdefgh\r\nz", {std::string(507, 'z'), "abcdefgh", "z"}, 0},
      {longest + "\r\n", {longest}, 0},
      {longest + "y", {}, 5},
      {"\"" + longest + "\"", {}, 5},  // the opening quote is a byte of the raw field
  };
  for (const std::int16_t bufferLength : kBufferLengths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "buffer " << bufferLength << ": "
                                        << ::testing::PrintToString(c.bytes.substr(0, 40)));
      const auto outcome = readFile(
          c.bytes, bufferLength, [](ChannelTable& channels) { return readTextField(channels, 1); });
      EXPECT_EQ(outcome.fields, c.fields);
      EXPECT_EQ(outcome.failure, c.failure);
    }
  }
}

TEST(FieldReaderTest, TheEndOfFileTestConsumesNothing) {
  for (const std::int16_t bufferLength : kBufferLengths) {
    FakeHost host;
    host.files["/board/c.txt"] = "ab,c";
    ChannelTable channels{host};
    channels.openChannel("c.txt", 1, bufferLength, OpenMode::Input);
    EXPECT_FALSE(atEndOfFile(channels, 1));
    EXPECT_FALSE(atEndOfFile(channels, 1));
    EXPECT_EQ(readTextField(channels, 1), "ab") << "buffer " << bufferLength;
  }
}

TEST(FieldReaderTest, ChannelsThatCannotBeReadFailWithTheCallersPlace) {
  FakeHost host;
  host.files = {{"/board/empty.txt", ""}, {"/board/big.txt", "1E39"}};
  ChannelTable channels{host};
  channels.openChannel("empty.txt", 1, -1, OpenMode::Input);
  channels.openChannel("out.txt", 2, -1, OpenMode::Output);
  channels.openChannel("big.txt", 3, -1, OpenMode::Input);
  struct Case {
    const char* operation;
    std::int16_t channel;
    int failure;
  };
  const std::vector<Case> cases = {
      {"text", 2, 62}, {"number", 2, 62}, {"end", 2, 54},  // open for output
      {"text", 5, 52}, {"number", 5, 52}, {"end", 5, 52},  // not open
      {"text", 0, 52}, {"text", 1, 62},   {"number", 1, 62}, {"number", 3, 6},
  };
  for (const Case& c : cases) {
    const Where here = Where::current();
    const std::string operation = c.operation;
    try {
      if (operation == "text") readTextField(channels, c.channel, here);
      if (operation == "number") readNumberField(channels, c.channel, here);
      if (operation == "end") atEndOfFile(channels, c.channel, here);
      ADD_FAILURE() << operation << " on " << c.channel << " did not fail";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number(), c.failure) << operation << " on " << c.channel;
      EXPECT_EQ(failure.place(), Place::of(here)) << operation << " on " << c.channel;
    }
  }
}

}  // namespace
}  // namespace molven
