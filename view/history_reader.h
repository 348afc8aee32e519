#pragma once
// Reads a door history file, fed in blocks, into whole runs. The file is CSV (csv_reader.h): first
// the header line
//   run,doors,door,name,counter_file,count
// then, for each run, a block of `doors` records, all with the same run and doors. A field is
// checked as it is read: run is YYYY-MM-DDThh:mm:ss+hh:mm (or -hh:mm) with a real date and time,
// doors and door are whole numbers from 1, count a decimal number. A block is whole once it holds
// its `doors` records, the last ended by CR LF, and only then is it handed over. At the end of
// the file a block that is not whole (a run cut short while writing it) is left out; one cut
// short anywhere else, a malformed line or a wrong header is a HistoryError naming its line.
// A file that ends before its header's CR LF holds no runs.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/csv_reader.h"
#include "view/history_record.h"

namespace molven::view {

/// Receives the whole blocks a HistoryReader finds.
class HistoryBlockSink {
 public:
  virtual ~HistoryBlockSink() = default;

  /// One run's whole block, its records in the file's order; they live until the next call.
  virtual void block(std::span<const HistoryRecord> records) = 0;
};

/// The history reader: bytes in, in blocks, whole runs out to a sink.
class HistoryReader final : private CsvRecordSink {
 public:
  /// A reader at the start of a file, handing runs to `sink`, which must outlive it.
  explicit HistoryReader(HistoryBlockSink& sink);

  /// Reads the next block of bytes; throws HistoryError on a malformed line or a torn block that
  /// is not the last.
  void feed(std::string_view bytes);

 private:
  void record(std::span<const std::string> fields, long line) override;
  /// Checks a record's fields and adds it to the block, handing the block over once whole.
  void addRecord(std::span<const std::string> fields, long line);

  HistoryBlockSink& sink_;
  CsvReader csv_;
  bool headerSeen_ = false;             ///< the header line has been read
  std::vector<HistoryRecord> records_;  ///< the current block; kept between blocks for its room
  std::size_t used_ = 0;                ///< records of the current block so far
  long doors_ = 0;                      ///< the records the current block holds when whole
  long blockLine_ = 0;                  ///< the line the current block starts on
};

}  // namespace molven::view
