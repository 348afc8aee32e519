// Reading straight from an input channel's buffer: the look-ahead of the end-of-file test and the
// fast path of number fields, which must give what the general rules give, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "counters/counter_file_sum.h"
#include "counters/sum/counter_sum.h"
#include "counters/sum/counter_text.h"
#include "numbers/number_helpers.h"
#include "numbers/numeric_value.h"
#include "support/channel_bytes.h"
#include "support/failure_of.h"
#include "support/fake_host.h"
#include "textfiles/field_reader.h"

namespace molven {
namespace {

using testing::failureOf;
using testing::FakeHost;

// An input channel over `bytes`, on channel 1 with `bufferLength`.
class BufferedReadTest : public ::testing::Test {
 protected:
  InputChannel& open(const std::string& bytes, std::int16_t bufferLength = -1) {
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
  InputChannel& channel =
      open(std::string("ab\x1A"
                       "c",
                       4));
  EXPECT_EQ(channels.peekByte(channel, Where::current()), 'a');
  EXPECT_EQ(channels.peekByte(channel, Where::current()), 'a');
  EXPECT_EQ(channels.readByte(channel, Where::current()), 'a');
  EXPECT_EQ(channels.readByte(channel, Where::current()), 'b');
  EXPECT_EQ(channels.peekByte(channel, Where::current()), kEndOfData);
  EXPECT_TRUE(ChannelTable::bufferedBytes(channel).empty()) << "nothing is buffered after the end";
  EXPECT_EQ(rest(), "");
}

// Which fields are counter lines, with what length and Count; the Count is compared bit for bit,
// so '-0' must be a positive zero.
TEST(CounterLines, AreTheUsualNumberFieldsWithTheirDelimiter) {
  struct Case {
    std::string bytes;
    std::size_t length;  // 0: not a counter line
    Count count;
  };
  const std::vector<Case> cases = {
      {"1\r\n2\r\n", 3, 1},
      {"0042,7", 5, 42},
      {"7\n8", 2, 7},
      {"999999999\r\n", 11, 1e9f},     // nine digits, rounded once to single
      {"16777217\r\n", 10, 16777216},  // halfway between two singles: to the even one
      {"-12\n", 4, -12},
      {"-0\r\n", 4, 0},
      {"-0.000\n", 7, 0},
      {"1.5\r\n", 5, 1.5f},
      {".25\n", 4, 0.25f},
      {"-2.5,", 5, -2.5f},
      {"1.\n", 3, 1},
      {"0.1\n", 4, 0.1f},
      {"123456.7\n", 9, 123456.7f},
      {"9999.999\r\n", 10, 9999.999f},
      {"1234567.5\r\n", 0, 0},   // eight digits with a point
      {"1.2345\n", 0, 0},        // four after the point
      {"1234567890\r\n", 0, 0},  // ten digits
      {"1\r", 0, 0},             // the LF is beyond the bytes
      {"12", 0, 0},              // the field runs to the end of the bytes
      {std::string("12\x1A"
                   "\r\n",
                   5),
       0, 0},
      {"1\r2", 0, 0},
      {"1 \r\n", 4, 1},  // the blanks around a number are no part of it
      {"  -7  ,", 7, -7},
      {" 12 \n", 5, 12},
      {"1 2\n", 0, 0},  // two fields
      {"1 \r2", 0, 0},
      {"1\t\n", 0, 0},
      {"+1\n", 0, 0},
      {" 1\n", 3, 1},
      {"  \r\n", 0, 0},
      {"1e2\n", 0, 0},
      {"1.2.3\n", 0, 0},
      {"--1\n", 0, 0},
      {"-\n", 0, 0},
      {".\n", 0, 0},
      {"\r\n", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    CounterLine line;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(counterLineLength({bytes, c.bytes.size()}, line), c.length);
    if (c.length != 0) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(countOf(line)), std::bit_cast<std::uint32_t>(c.count));
    }
  }
}

// The text of `digits` with `decimals` digits after its point (none when 0), `sign` before it.
std::string decimalText(std::uint32_t digits, std::uint32_t decimals, const char* sign) {
  std::string text = std::to_string(digits);
  if (decimals > 0) {
    if (text.size() <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
    text.insert(text.size() - decimals, ".");
  }
  return sign + text;
}

// Every reading of a short number text -- as a counter line byte by byte and eight bytes at once,
// where it is one, and as a field of a buffer summed each way -- gives the Count the numeric-value
// rules give it (rounded once to single), bit for bit: for every decimal of up to seven digits
// with one to three after the point, and for a large random sample of every form, a counter line
// or not, with either sign and up to ten digits.
TEST(CounterLines, GiveTheCountOfTheirTextForEveryShortDecimal) {
  struct Sums {
    BufferedCounterSum vectors{SumWay::Vectors};
    BufferedCounterSum byteByByte{SumWay::ByteByByte};
  };
  const auto check = [](const std::string& text, Sums& sums) {
    const std::string margin(kScanMargin, 'x');
    const std::string bytes = margin + text + "\n" + margin;  // readable bytes around the line
    const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data()) + kScanMargin;
    std::size_t taken[2];
    Count counts[2];
    for (BufferedCounterSum* sum : {&sums.vectors, &sums.byteByByte}) {
      Count total = 0.5f;  // a sum in single precision, to which the line is one addition
      const std::size_t way = sum == &sums.vectors ? 0 : 1;
      counts[way] = -1;
      taken[way] = sum->add({start, text.size() + 1}, total, counts[way]).length;
    }
    CounterLine line;
    const std::size_t length = counterLineLength({start, text.size() + 1}, line);
    CounterLine eightAtOnce;
    const bool decoded =
        text.size() <= 8 && decodeCounterText<true>(start + text.size(), text.size(), eightAtOnce);
    const auto general = std::bit_cast<std::uint32_t>(static_cast<Count>(numericValue(text)));
    for (std::size_t way = 0; way < 2; ++way) {
      if (taken[way] != text.size() + 1 || std::bit_cast<std::uint32_t>(counts[way]) != general) {
        ADD_FAILURE() << text << ": summed otherwise in a buffer, way " << way;
      }
    }
    if (length == 0) {
      if (decoded) ADD_FAILURE() << text << ": read eight bytes at once, not as a line";
      return;
    }
    if (std::bit_cast<std::uint32_t>(countOf(line)) != general) {
      ADD_FAILURE() << text << ": " << countOf(line) << ", not " << numericValue(text);
    }
    if (text.size() <= 8 &&
        (!decoded || eightAtOnce.digits != line.digits || eightAtOnce.decimals != line.decimals ||
         eightAtOnce.negative != line.negative)) {
      ADD_FAILURE() << text << ": read otherwise eight bytes at once";
    }
  };
  // every short decimal, shared out among the machine's cores, or as many workers as
  // MOLVEN_TEST_WORKERS says (under Wine, whose heap takes one lock, more only wait)
  const char* workersAsked = std::getenv("MOLVEN_TEST_WORKERS");
  const unsigned workers = workersAsked != nullptr
                               ? std::max(1u, static_cast<unsigned>(std::atoi(workersAsked)))
                               : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned worker = 0; worker < workers; ++worker) {
    threads.emplace_back([&check, worker, workers] {
      const auto sums = std::make_unique<Sums>();
      for (std::uint32_t decimals = 1; decimals <= 3; ++decimals) {
        for (std::uint32_t digits = worker; digits < 10'000'000; digits += workers) {
          check(decimalText(digits, decimals, ""), *sums);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const auto sums = std::make_unique<Sums>();
  std::mt19937 random(20261224);
  std::uniform_int_distribution<std::uint32_t> length(1, 10);
  std::uniform_int_distribution<std::uint32_t> digit(0, 9);
  for (int sample = 0; sample < 2'000'000; ++sample) {
    std::uint32_t digits = 0;
    const std::uint32_t count = std::min(length(random), 9u);
    for (std::uint32_t n = 0; n < count; ++n) digits = digits * 10 + digit(random);
    check(decimalText(digits, digit(random) % 5, random() % 2 ? "-" : ""), *sums);
    std::string text = std::to_string(random());  // leading zeros, a point anywhere, a long one
    text.insert(0, random() % 3, '0');
    text.insert(random() % (text.size() + 1), random() % 4 ? "." : "");
    check(text.substr(0, 1 + random() % text.size()), *sums);
  }
  // Texts of every form the general rules read, summed in a buffer each way: taken whole with the
  // Count the rules give, or left where the rules fail on them or that Count is 2^103 or more.
  const std::string alphabet = "0123456789.-+EeDd&HhOo%!#\tx";
  for (int sample = 0; sample < 300'000; ++sample) {
    std::string text;
    for (std::size_t size = 1 + random() % 40; text.size() < size;) {
      text += alphabet[random() % alphabet.size()];
    }
    Count count = 0;
    const int failure = failureOf([&] { count = countValue(text); });
    const bool left = failure != 0 || std::fabs(count) >= 0x1p103f;
    const std::string margin(kScanMargin, 'x');
    const std::string bytes = margin + text + "\n" + margin;
    const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data()) + kScanMargin;
    for (BufferedCounterSum* sum : {&sums->vectors, &sums->byteByByte}) {
      Count total = 0.5f;
      Count last = -1;
      const std::size_t taken = sum->add({start, text.size() + 1}, total, last).length;
      if (taken != (left ? 0 : text.size() + 1) ||
          (!left && std::bit_cast<std::uint32_t>(last) != std::bit_cast<std::uint32_t>(count))) {
        ADD_FAILURE() << text << ": summed otherwise in a buffer";
      }
    }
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
  int failure = 0;  ///< with `sum` and `last` as they were when it ended the sum
  bool operator==(const Sum& other) const {
    return std::bit_cast<std::uint32_t>(sum) == std::bit_cast<std::uint32_t>(other.sum) &&
           std::bit_cast<std::uint32_t>(last) == std::bit_cast<std::uint32_t>(other.last) &&
           failure == other.failure;
  }
};

// Sums every number field of `bytes` through a buffer of `bufferLength` with addNumberFields,
// which reads the usual lines the `way` given.
Sum sumNumbers(const std::string& bytes, std::int16_t bufferLength, SumWay way) {
  Sum sum;
  sum.failure = readFile(bytes, bufferLength, [&](ChannelTable& channels) {
    addNumberFields(channels, 1, sum.sum, sum.last, Where::current(), way);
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
      std::string(600, '1'),  // one field longer than 255 bytes
      "1\r\n" + std::string(300, '7') + ",2\r\n",
      std::string("1\r\n2\r\n\x1A"
                  "3\r\n",
                  9),               // a 0x1A where the next field would start
      "1\r\n2\r\n   ",              // a last line of spaces: failure 62
      "1E39\r\n",                   // overflow: failure 6
      "1\r\n1\r\n1\r\n2\r\n9\r\n",  // one digit and CR LF, line after line
      "3E38\r\n3E38\r\n",           // a sum beyond the Count range: failure 6
      "1\r\n-0.0\r\n",
      "1\n-.000\n",
      "7,-0,",  // the last field a positive zero
      // the general shapes, which the rules read: fields ended by commas, blanks before numbers,
      // LF and CR LF mixed, exponents, &H and &O numbers, type characters, long lines
      "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,2,",
      " 7\r\n 7\r\n  42 \r\n 7\r\n\t7\r\n 7,",
      "1\n2\r\n3\n4\r\n5\n6\r\n7\n8\r\n9\n10\r\n11\n12\r\n",
      "1E3\r\n2e-1\n-1.5e-2,1D2\r\n1.5E+38\r\n",
      "&H1F\r\n&O17\r\n&HFFFF\r\n&17\n",
      "5%\r\n2!\r\n3#\r\n70000%\r\n1.5%\r\n",
      std::string(40, '1') + "\r\n" + std::string(70, '9') + "." + std::string(20, '5') +
          "\r\n7\r\n",
      "1/2\r\n3\r\n12/7\n",  // a '/', the byte before '0', within a line
      // texts that share their first four bytes, which only the whole key tells apart
      "10003\r\n1000012\r\n",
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
  for (const std::string end : {"\r\n", "\n"}) {
    for (const std::string first :
         {".5", "8388607.5", "16777200", "16772216", "16777217", "-16777216", "-3", "0"}) {
      files.push_back(first + end + lines("1" + end, 40));
      files.push_back(first + end + lines("9" + end, 20) + lines("1" + end + "2" + end, 10));
      files.push_back(first + end + lines("-1" + end + "1.5" + end + "0.25" + end, 30));
      files.push_back(first + end + lines("9999" + end, 40));
    }
    files.push_back(lines("16777" + end, 1010) + lines("-9.5" + end, 30));  // across 2^24 and back
  }
  // Files of the general shapes at random, as a counter file of every shape holds them, with what
  // the reading by texts leaves to the general rules among them: texts of 33 and of 64 bytes or
  // more, a 0x00 or a 0x1A in a text, type characters that do not fit (13), empty fields and
  // blanks before the end of a buffer and of the file, CR alone, Counts of 2^103 and more.
  const std::vector<std::string> shapes = {"1\r\n",
                                           "7\n",
                                           "1,",
                                           " 7\r\n",
                                           "1E3\r\n",
                                           "&H1F\r\n",
                                           "&O17\n",
                                           "5%\r\n",
                                           "2!\r\n",
                                           "3#\n",
                                           "-1.5e-2,",
                                           "1.25\r\n",
                                           "  42 \r\n",
                                           "\t9\r\n",
                                           "-1e-50\n",
                                           ",",
                                           "\r\n",
                                           " \r\n",
                                           "1 2\r",
                                           "&HFFFF&,",
                                           "\r",
                                           " ",
                                           "1D2 ,",
                                           "&",
                                           "12345678901234567890123\r\n",
                                           std::string(33, '3') + "\r\n",
                                           std::string(70, '4') + "\n",
                                           std::string("9\0"
                                                       "9\n",
                                                       4)};
  std::mt19937 pickShape(20261225);
  for (int file = 0; file < 60; ++file) {
    std::string bytes;
    while (bytes.size() < (file < 30 ? 100u : 1500u)) bytes += shapes[pickShape() % shapes.size()];
    if (file % 3 == 0) bytes += "1.5%\r\n2\r\n";
    if (file % 5 == 1) bytes += "1E38\r\n-2E38,3E38\r\n";
    if (file % 7 == 2)
      bytes += std::string(
          "8\x1a"
          "9\r\n",
          4);
    files.push_back(bytes);
  }
  // Texts that share their first bytes, read by their texts (the '&' before them takes the lines'
  // block reading out): short ones that share four, longer ones that share sixteen.
  std::string sharedShort = "&H1\r\n10003\r\n1000012\r\n";
  std::string sharedLong = "&H1\r\n";
  for (std::uint32_t n = 0; n < 2000; ++n) {
    sharedShort += "100" + std::to_string(n * 7919 % 1000) + "E" + (n % 2 ? "\n" : "\r\n");
    sharedLong += "1234567890123456" + std::to_string(n * 7919 % 10000) + (n % 2 ? "\n" : ",");
  }
  files.push_back(sharedShort);
  files.push_back(sharedLong);
  // Many distinct texts in one file, more than the texts read before can be kept for.
  std::string distinct;
  for (std::uint32_t n = 0; n < 30000; ++n) {
    std::string text = std::to_string(n * 7919 % 100000);
    if (n % 3 == 0) text.insert(text.size() - std::min<std::size_t>(text.size(), n % 4), ".");
    distinct += (n % 5 == 0 ? "-" : "") + text + (n % 2 ? "\n" : "\r\n");
  }
  files.push_back(distinct);
  // changing numbers with blanks around them, ended by commas and lone LFs, then by commas and
  // CR LF
  for (const std::string end : {"\n", "\r\n"}) {
    std::string blanksAndCommas;
    for (std::uint32_t n = 0; n < 3000; ++n) {
      blanksAndCommas += std::string(n % 3, ' ') + (n % 7 == 0 ? "-" : "") +
                         std::to_string(n * 7919 % 100000) +
                         (n % 5 == 0 ? "." + std::to_string(n % 100) : "") +
                         std::string(n % 2, ' ') + (n % 4 == 0 ? end : ",");
    }
    files.push_back(blanksAndCommas);
  }
  std::string sharedStarts;
  for (std::uint32_t n = 0; n < 2000; ++n) {
    sharedStarts += "1000" + std::to_string(n * 7919 % 1000) + (n % 2 ? "\n" : "\r\n");
  }
  files.push_back(sharedStarts);
  // Lines of digits alone, of one to nine digits, across 2^24 and on in single precision, with an
  // empty line among them.
  for (const std::string end : {"\r\n", "\n"}) {
    std::string digitsAlone;
    for (std::uint32_t n = 0; n < 3000; ++n) {
      std::uint32_t modulus = 10;
      for (std::uint32_t digits = n % 9; digits > 0; --digits) modulus *= 10;
      digitsAlone += std::to_string(n * 7919u % modulus) + end + (n == 2500 ? end : "");
    }
    files.push_back(digitsAlone);
  }
  // Counter files made of what they hold in practice and what breaks the usual line.
  const std::vector<std::string> pieces = {
      "1",    "7",     "42",       "123456789", "1234567890",
      "\r\n", "\r",    "\n",       ",",         " ",
      "-",    ".5",    "E2",       "\x1A",      std::string(1, '\0'),
      "-1",   "1.5",   "0.25",     "-2.5",      ".",
      "-0",   "9.999", "12345678", "1.2345",    "+",
      "e-3",  "&H1F",  "&O17",     "%",         "!",
      "#",    "&",     "\t",       "/"};
  const std::vector<std::string> lineEnds = {"\r\n", "\n"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() + 8);
  for (int file = 0; file < 400; ++file) {
    std::string bytes;
    const std::string& end = lineEnds[static_cast<std::size_t>(file % 2)];
    while (bytes.size() < (file < 200 ? 40u : 400u)) {
      const std::size_t piece = pick(random);
      // mostly the usual lines: whole numbers of changing lengths, some with a sign or a point
      if (piece >= pieces.size()) {
        const auto whole = static_cast<std::uint32_t>(random() % 1000);
        bytes += (piece % 3 == 0 ? "-" : "") + std::to_string(whole) +
                 (piece % 4 == 0 ? "." + std::to_string(whole % 100) : "") + end;
      } else {
        bytes += pieces[piece];
      }
    }
    files.push_back(bytes);
  }
  // Lines of one to four digits, where whole blocks of them are added at once: as integers up to
  // near 2^24, in single precision beyond it, from a sum of 0 in single precision, and with a
  // sign, a point or another byte now and then.
  for (const std::string end : {"\r\n", "\n"}) {
    for (const std::string& first : std::vector<std::string>{"16760000", "16777216", "-16777216",
                                                             "1E30", ".5" + end + "-.5"}) {
      std::string bytes = first + end;
      for (std::uint32_t n = 0; n < 4000; ++n) {
        bytes += std::to_string(n * 7919u % (n % 4 == 0 ? 10 : n % 4 == 1 ? 100 : 10000)) + end;
        if (n % 997 == 0) bytes += n % 2 ? "-7" + end : "2.5" + end;
        if (n == 2222) bytes += "12345" + end + "1 " + end;
      }
      files.push_back(bytes);
    }
  }
  for (const std::string& bytes : files) {
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 60)));
    const Fields reference = readNumbers(bytes, 1);
    for (const std::int16_t bufferLength :
         std::initializer_list<std::int16_t>{2, 3, 5, 7, 67, 100, 512}) {
      EXPECT_EQ(readNumbers(bytes, bufferLength), reference) << "buffer " << bufferLength;
      for (const SumWay way : {SumWay::Vectors, SumWay::ByteByByte}) {
        EXPECT_EQ(sumNumbers(bytes, bufferLength, way), sumOf(reference))
            << "buffer " << bufferLength << ", way " << static_cast<int>(way);
      }
    }
  }
}

// Short files of the usual lines and the general shapes among them, through a buffer of every
// length, each way: every place a refill can cut a field, its delimiter or a block.
TEST(BufferedNumberFields, GiveWhatTheGeneralRulesGiveThroughEveryBufferLength) {
  const std::vector<std::string> files = {
      "1\r\n12\r\n1.5\r\n 7\r\n-3\n1,2,1E3\r\n&H1F\r\n5%\r\n42\r\n1\r\n1\r\n1\r\n0.25\n",
      "10003\r\n1000012\r\n10003\r\n" + std::string(70, '1') + "\r\n-0\n7\n  42 \r\n9\r\n",
      "1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1"
      "\n1\n1\n1\n1\n2\n"
      "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,7,",
      "&H1F\r\n1E3\n 7 ,,-1.5e-2\r\r\n12345678901234567890123\r\n5%\r\n  42 \r\n2!,3#\n\r\n",
      "1E3\r\n" + std::string(40, '7') + "\r\n&O17 \n\t9\r\n1 2\r3\r\n \r\n",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const Sum reference = sumOf(readNumbers(bytes, 1));
    for (std::int16_t bufferLength = 1; bufferLength <= static_cast<std::int16_t>(bytes.size() + 1);
         ++bufferLength) {
      for (const SumWay way : {SumWay::Vectors, SumWay::ByteByByte}) {
        EXPECT_EQ(sumNumbers(bytes, bufferLength, way), reference)
            << "buffer " << bufferLength << ", way " << static_cast<int>(way);
      }
    }
  }
}

}  // namespace
}  // namespace molven
