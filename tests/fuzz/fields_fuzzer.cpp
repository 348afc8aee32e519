// The field reader over arbitrary bytes. The input is three bytes that choose how the file is read
// (which reads are text fields and which number fields, which come after an end-of-file test,
// the channel's buffer length, a disk file or a device), then the file itself. It is read field
// after field until the end-of-file test is true or a read fails.
//
// Properties: every successful read takes at least one byte, so there are no more of them than
// bytes; the host is asked for each buffer of bytes once; a text is at most 32,766 bytes and holds
// no 0x00; a Count is finite; a read fails only with 5, 6, 13 or 62; once the end is met, the
// end-of-file test stays true and every read fails with 62; a disk file gives the same fields
// whatever the buffer length; and summing all its number fields in one go gives the sum and the
// last field that reading them one by one through a buffer of one byte gives, and fails where that
// fails. Reading past a buffer
// is for AddressSanitizer to catch.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "counters/counter_file_sum.h"
#include "counters/sum/counter_sum.h"
#include "fuzz/check.h"
#include "numbers/number_helpers.h"
#include "support/fake_host.h"
#include "textfiles/field_reader.h"

namespace molven::fuzz {
namespace {

/// The channel the file is read on.
constexpr std::int16_t kChannel = 1;

/// How the file is read, from the input's first bytes.
struct Plan {
  std::uint8_t numberFields = 0;  ///< bit i % 8: read i is a number field, else a text field
  std::uint8_t endTests = 0;      ///< bit i % 8: read i comes after an end-of-file test
  std::int16_t bufferLength = 1;
  bool device = false;

  static constexpr std::size_t kSize = 3;
  explicit Plan(const std::uint8_t* bytes)
      : numberFields(bytes[0]),
        endTests(bytes[1]),
        bufferLength(static_cast<std::int16_t>(1 + (bytes[2] & 0x7F) * 4)),
        device((bytes[2] & 0x80) != 0) {}
};

/// What reading a file gave: each end-of-file test and field in turn, and the failure that ended
/// it (0 when the end-of-file test ended it).
struct Reading {
  std::vector<Text> steps;
  int failure = 0;
  friend bool operator==(const Reading&, const Reading&) = default;
};

/// Reads field `index` of the plan; returns false when its end-of-file test was true.
bool readField(ChannelTable& channels, const Plan& plan, std::size_t index, Reading& reading) {
  const unsigned bit = 1u << (index % 8);
  if ((plan.endTests & bit) != 0) {
    const bool ended = atEndOfFile(channels, kChannel);
    reading.steps.push_back(ended ? "end" : "more");
    if (ended) return false;
  }
  if ((plan.numberFields & bit) != 0) {
    const Count count = readNumberField(channels, kChannel);
    check(std::isfinite(count), "a number field is finite");
    reading.steps.push_back(std::to_string(std::bit_cast<std::uint32_t>(count)));
  } else {
    Text text = readTextField(channels, kChannel);
    check(text.size() <= kMaxFieldLength, "a text field is at most 32,766 bytes");
    check(text.find('\0') == Text::npos, "a text field holds no 0x00");
    reading.steps.push_back(std::move(text));
  }
  return true;
}

/// Once the end is met, it stays.
void checkEnded(ChannelTable& channels) {
  check(atEndOfFile(channels, kChannel), "the end-of-file test stays true at the end");
  for (const bool number : {false, true}) {
    const auto read = outcomeOf([&] {
      return number ? static_cast<double>(readNumberField(channels, kChannel))
                    : static_cast<double>(readTextField(channels, kChannel).size());
    });
    check(read.failure == 62, "a read at the end fails with 62");
  }
}

/// The file of a plan, open on kChannel of an in-memory host.
struct OpenFile {
  testing::FakeHost host;
  ChannelTable channels{host};

  OpenFile(const Plan& plan, std::int16_t bufferLength, const std::string& file) {
    (plan.device ? host.devices : host.files)["/board/f"] = file;
    channels.openChannel("f", kChannel, bufferLength, OpenMode::Input);
  }
};

/// Reads `file` as the plan says, with a buffer of `bufferLength` bytes.
Reading readFile(const Plan& plan, std::int16_t bufferLength, const std::string& file) {
  OpenFile open(plan, bufferLength, file);
  const std::size_t bufferBytes = plan.device ? 1 : static_cast<std::size_t>(bufferLength);
  std::size_t hostReads = 0;
  open.host.fault = [&](testing::Operation operation, const std::string&) {
    if (operation == testing::Operation::Read) {
      check(++hostReads <= file.size() / bufferBytes + 2, "each buffer of bytes is read once");
    }
    return host::Refusal::None;
  };

  Reading reading;
  const auto readAll = [&] {
    for (std::size_t reads = 0;; ++reads) {
      check(reads <= file.size(), "every read takes at least one byte");
      if (!readField(open.channels, plan, reads, reading)) return true;
    }
  };
  reading.failure = outcomeOf(readAll).failure;
  const int failure = reading.failure;
  check(failure == 0 || failure == 5 || failure == 6 || failure == 13 || failure == 62,
        "a field read fails only with 5, 6, 13 or 62");
  if (failure == 0 || failure == 62) checkEnded(open.channels);
  return reading;
}

/// What summing a file's number fields gave: the sum and the last field, bit for bit, and the
/// failure that ended it (the sum and the last field then as they were at that field).
struct Sum {
  std::uint32_t sum = 0;
  std::uint32_t last = 0;
  int failure = 0;
  friend bool operator==(const Sum&, const Sum&) = default;
};

/// Sums the number fields of `file` with `addNumberFields` the `way` given, or, without one, with
/// `readNumberField` one by one through a buffer of one byte (the general rules, byte by byte).
Sum sumFile(const Plan& plan, const std::string& file, std::optional<SumWay> way) {
  OpenFile open(plan, way ? plan.bufferLength : std::int16_t{1}, file);
  Count sum = 0;
  Count last = 0;
  const auto add = [&] {
    if (way) {
      addNumberFields(open.channels, kChannel, sum, last, Where::current(), *way);
    } else {
      while (!atEndOfFile(open.channels, kChannel)) {
        last = readNumberField(open.channels, kChannel);
        sum = storeCount(static_cast<double>(sum) + last);
      }
    }
    return true;
  };
  const int failure = outcomeOf(add).failure;
  return {std::bit_cast<std::uint32_t>(sum), std::bit_cast<std::uint32_t>(last), failure};
}

/// Reads `file` as the plan says, on a disk file again with another buffer length, and sums it.
void checkFile(const Plan& plan, const std::string& file) {
  const Sum oneByOne = sumFile(plan, file, std::nullopt);
  for (const SumWay way : {SumWay::Vectors, SumWay::ByteByByte}) {
    check(sumFile(plan, file, way) == oneByOne,
          "a file summed in one go gives what its fields read one by one give, each way");
  }
  const Reading reading = readFile(plan, plan.bufferLength, file);
  if (plan.device) return;  // a device is read a byte at a time whatever its buffer length
  const std::int16_t other = plan.bufferLength == 1 ? kDefaultBufferLength : 1;
  check(readFile(plan, other, file) == reading, "the buffer length changes no field");
}

}  // namespace
}  // namespace molven::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using molven::fuzz::Plan;
  if (size < Plan::kSize) return 0;
  molven::fuzz::checkFile(Plan(data), std::string(reinterpret_cast<const char*>(data) + Plan::kSize,
                                                  size - Plan::kSize));
  return 0;
}
