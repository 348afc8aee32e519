#include "history/history_scan.h"

#include "history/history_text.h"

namespace molven {
namespace {

// The fields of a record, and the longest `run`, `doors` or `door` field that can pass its check.
constexpr int kFields = 6;
constexpr std::size_t kLongestKept = 32;
// `wholeNumber` lets through values up to 9999999, so `endRecord` needs this lower limit of its
// own.
constexpr long kMostDoors = 1000000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` has the shape of a record's `run`: "YYYY-MM-DDThh:mm:ss+hh:mm" (or "-hh:mm").
bool isTimestamp(std::string_view text) {
  // Only the shape counts, not the ranges: "2026-99-99T99:99:99+99:99" fits too.
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char shape = kShape[i];
    const bool fits = shape == 'd'   ? isDigit(text[i])
                      : shape == '+' ? text[i] == '+' || text[i] == '-'
                                     : text[i] == shape;
    if (!fits) return false;
  }
  return true;
}

// The value of a field of 1 to 7 decimal digits with no leading zero, or 0.
long wholeNumber(std::string_view text) {
  // Seven digits keep the value within a 32-bit `long`, and since no field of value 0 is accepted,
  // 0 is free to mean a failed check.
  if (text.empty() || text.size() > 7 || text[0] == '0') return 0;
  long value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

HistoryScanner::HistoryScanner(std::uint64_t blockStart)
    : state_(State::FieldStart),
      at_(blockStart),
      shape_{HistoryShape::Kind::History, 0, blockStart} {}

bool HistoryScanner::startsBlock(std::string_view bytes) {
  constexpr std::size_t kRun = 25;  // "YYYY-MM-DDThh:mm:ss+hh:mm"
  if (bytes.size() < kRun + 1 || !isTimestamp(bytes.substr(0, kRun)) || bytes[kRun] != ',') {
    return false;
  }
  const std::size_t doorsEnd = bytes.find(',', kRun + 1);
  if (doorsEnd == std::string_view::npos ||
      wholeNumber(bytes.substr(kRun + 1, doorsEnd - kRun - 1)) == 0) {
    return false;
  }
  // The comma is compared too, so door 10 does not pass for door 1; when `bytes` end at the comma
  // before, `substr` gives an empty view and the answer is no.
  return bytes.substr(doorsEnd + 1, 2) == "1,";
}

void HistoryScanner::add(std::string_view bytes) {
  for (const char byte : bytes) {
    if (state_ == State::Foreign) return;
    take(byte);
    // Raised after `take`, so inside it `at_` is the index of the byte under way and `at_ + 1` the
    // length up to its end.
    ++at_;
  }
}

void HistoryScanner::take(char byte) {
  switch (state_) {
    case State::Header:
      // The header is taken only from the file's first byte: at_ stays within it.
      if (byte != kHistoryHeader[static_cast<std::size_t>(at_)]) return refuse();
      if (at_ + 1 == kHistoryHeader.size()) {
        shape_ = {HistoryShape::Kind::History, 0, at_ + 1};
        state_ = State::FieldStart;
      }
      return;
    case State::FieldStart:
      if (byte == '"') {
        state_ = State::Quoted;
        return;
      }
      state_ = State::Unquoted;
      [[fallthrough]];
    case State::Unquoted:
      if (byte == ',') return endField();
      if (byte == '\r') {
        state_ = State::LineEnd;
        return;
      }
      if (byte == '"' || byte == '\n') return refuse();
      break;
    case State::Quoted:
      if (byte == '"') state_ = State::QuoteInQuoted;
      break;
    case State::QuoteInQuoted:
      if (byte == '"') {
        state_ = State::Quoted;
        break;
      }
      if (byte == ',') return endField();
      if (byte != '\r') return refuse();
      state_ = State::LineEnd;
      return;
    case State::LineEnd:
      if (byte != '\n') return refuse();
      return endRecord();
    case State::Foreign: return;
  }
  // A longer field is kept only far enough to fail its check when its record ends: a torn tail
  // may hold anything up to the end of the file.
  if (field_ < 3 && kept_.size() <= kLongestKept) kept_ += byte;
}

void HistoryScanner::endField() {
  if (field_ == 0) run_ = kept_;
  if (field_ == 1) doors_ = wholeNumber(kept_);
  if (field_ == 2) door_ = wholeNumber(kept_);
  kept_.clear();
  ++field_;
  // After the sixth field only the record's end is allowed: a comma leaves the scan refused, while
  // `endRecord` sets the state back to `FieldStart` once its checks pass.
  state_ = field_ < kFields ? State::FieldStart : State::Foreign;
}

void HistoryScanner::endRecord() {
  endField();
  const bool first = recordsInBlock_ == 0;
  if (field_ != kFields || !isTimestamp(run_) || doors_ == 0 || doors_ > kMostDoors ||
      door_ != recordsInBlock_ + 1 || (!first && (run_ != blockRun_ || doors_ != blockDoors_))) {
    return refuse();
  }
  if (first) {
    blockRun_ = run_;
    blockDoors_ = doors_;
  }
  field_ = 0;
  state_ = State::FieldStart;
  // With `doors` 2, the first record leaves the count at 1 and returns; the second makes it 2, and
  // the block is whole.
  if (++recordsInBlock_ < blockDoors_) return;
  recordsInBlock_ = 0;
  ++shape_.runs;
  shape_.wholeEnd = at_ + 1;
}

HistoryShape HistoryScanner::shape() const {
  if (state_ == State::Foreign) return {HistoryShape::Kind::Foreign, 0, 0};
  return shape_;
}

}  // namespace molven
