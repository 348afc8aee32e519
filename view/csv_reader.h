#pragma once
// Splits CSV text into records of fields, fed in blocks cut anywhere. The text keeps RFC 4180 with
// CR LF line ends: fields are parted by commas and a record ends with CR LF; a field that holds a
// comma, a double quote, a CR or an LF is quoted, with each double quote inside doubled. Outside
// quotes a double quote, a CR without LF after it or a lone LF is malformed (HistoryError, naming
// the line). Lines are counted from 1, a CR LF inside a quoted field included, so the line of a
// record is the line its first byte is on.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace molven::view {

/// Receives the records a CsvReader finds.
class CsvRecordSink {
 public:
  virtual ~CsvRecordSink() = default;

  /// A whole record, ended by CR LF: its fields, which live until the next call, and the line it
  /// starts on.
  virtual void record(std::span<const std::string> fields, long line) = 0;
};

/// The record splitter: bytes in, in blocks, records out to a sink.
class CsvReader {
 public:
  /// A reader at the start of a file, handing records to `sink`, which must outlive it.
  explicit CsvReader(CsvRecordSink& sink);

  /// Reads the next block of bytes; throws HistoryError on a malformed line.
  void feed(std::string_view block);
  /// Whether the bytes so far end inside a record (a record not yet ended by CR LF).
  bool insideRecord() const;

 private:
  /// Where the reader stands.
  enum class State {
    RecordStart,  ///< before the first byte of a record
    FieldStart,   ///< before the first byte of a field after a comma
    Unquoted,     ///< inside a field not quoted
    Quoted,       ///< inside a quoted field
    QuoteSeen,    ///< a double quote inside a quoted field: its end, or the first of two
    LineEnd,      ///< after the CR that must end the record
  };

  /// Takes one byte.
  void take(char byte);
  /// Takes one byte outside quotes, in a field or where one may start.
  void takeOutside(char byte);
  /// Starts the next field of the record.
  void nextField();
  /// Hands the record over and starts the next.
  void endRecord();
  /// Throws a HistoryError on the current line.
  [[noreturn]] void malformed(const char* why) const;

  CsvRecordSink& sink_;
  std::vector<std::string> fields_;  ///< the record's fields; kept between records for their room
  std::size_t used_ = 0;             ///< fields of the current record so far, the last one open
  State state_ = State::RecordStart;
  long line_ = 1;        ///< the line the reader is on
  long recordLine_ = 1;  ///< the line the current record started on
};

}  // namespace molven::view
