/*
 * Splits CSV bytes into records with a state machine whose state carries over from one block to
 * the next. feed appends runs of plain bytes to the open field and gives each other byte to take,
 * which leaves those outside quotes to takeOutside; the CR LF that ends a record hands its fields
 * to the sink.
 */
#include "view/csv_reader.h"

#include "view/history_error.h"

namespace molven::view {

CsvReader::CsvReader(CsvRecordSink& sink) : sink_(sink) {}

void CsvReader::feed(std::string_view block) {
  const char* at = block.data();
  const char* const end = at + block.size();
  while (at < end) {
    // Inside a field, the bytes up to the next one that means something go in at once.
    const char* plain = at;
    if (state_ == State::Unquoted) {
      while (plain < end && *plain != ',' && *plain != '\r' && *plain != '\n' && *plain != '"') {
        ++plain;
      }
    } else if (state_ == State::Quoted) {
      // A CR is plain here, but an LF stops the run so that take can count the line.
      while (plain < end && *plain != '"' && *plain != '\n') {
        ++plain;
      }
    }
    if (plain != at) {
      fields_[used_ - 1].append(at, plain);
      at = plain;
      continue;
    }
    take(*at++);
  }
}

bool CsvReader::insideRecord() const { return state_ != State::RecordStart; }

void CsvReader::take(char byte) {
  switch (state_) {
    case State::Quoted:
      if (byte == '"') {
        state_ = State::QuoteSeen;
        return;
      }
      if (byte == '\n') {
        ++line_;
      }
      fields_[used_ - 1] += byte;
      return;
    case State::QuoteSeen:
      // A second quote stands for one: "a""b" gives a"b, going from Quoted to QuoteSeen and back.
      if (byte == '"') {
        fields_[used_ - 1] += '"';
        state_ = State::Quoted;
        return;
      }
      if (byte != ',' && byte != '\r') {
        malformed("text after the closing quote of a field");
      }
      takeOutside(byte);
      return;
    case State::LineEnd:
      if (byte != '\n') {
        malformed("a CR that is not followed by LF");
      }
      ++line_;
      endRecord();
      return;
    default: takeOutside(byte); return;
  }
}

void CsvReader::takeOutside(char byte) {
  // The first byte also opens the first field, so an empty line gives a record of one empty field.
  if (state_ == State::RecordStart) {
    recordLine_ = line_;
    used_ = 0;
    nextField();
  }
  switch (byte) {
    case ',': nextField(); return;
    case '\r': state_ = State::LineEnd; return;
    case '\n': malformed("a line ended by LF without CR");
    case '"':
      if (state_ != State::FieldStart && state_ != State::RecordStart) {
        malformed("a double quote inside a field that is not quoted");
      }
      state_ = State::Quoted;
      return;
    default:
      fields_[used_ - 1] += byte;
      state_ = State::Unquoted;
      return;
  }
}

void CsvReader::nextField() {
  if (used_ == fields_.size()) {
    fields_.emplace_back();
  }
  // A string left from an earlier record still holds its text.
  fields_[used_].clear();
  ++used_;
  state_ = State::FieldStart;
}

void CsvReader::endRecord() {
  // Set before the call, so the reader stands at a record start even if the sink throws.
  state_ = State::RecordStart;
  sink_.record(std::span<const std::string>(fields_.data(), used_), recordLine_);
}

void CsvReader::malformed(const char* why) const { throw HistoryError(line_, why); }

}  // namespace molven::view
