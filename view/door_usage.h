#pragma once
// Turns a door history's runs into each door's uses per day over the last days of the file.
//
// A door's series follows, run after run, the record with the same counter file, or failing that
// the same door number, so a door renamed, renumbered or moved to another counter file (one of
// them at a time) keeps its history; a record that follows neither starts a series. The uses of
// a run are its count less the series' count in the run before; a count that went down (a counter
// reset by hand) starts the series afresh from that record, counts no uses for that run and marks
// the reset on its day. The history's first run follows no run: it is the baseline, which records
// the counts and no uses, and the window names its day. A day's uses are those of the runs whose
// date, as written, is that day.
//
// The days are the `days` up to the latest date of any run so far (none before the oldest run's
// date); only they are kept, with the
// series of the last run and those that have a record among them, so the memory does not grow
// with the length of the file.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "view/history_reader.h"
#include "view/history_record.h"
#include "view/place_index.h"

namespace molven::view {

/// A door's row in a view of the history: one series, under its latest number and name.
struct DoorRow {
  long door = 0;             ///< the door's number in its latest record
  std::string name;          ///< the door's name in its latest record, code page 437 bytes
  std::vector<double> uses;  ///< the uses of each day, the oldest first
  std::vector<bool> resets;  ///< whether the counter was reset on each day
};

/// The days a view covers and the uses of the doors in them.
struct UsageWindow {
  long firstDay = 0;          ///< the oldest day shown, a day number
  long lastDay = 0;           ///< the newest day shown, a day number
  std::vector<DoorRow> rows;  ///< by door number; empty when the history holds no whole run
  /// The day of the history's first run, when the window shows it: that run records the counts
  /// the uses are counted from, and no uses of its own.
  std::optional<long> baselineDay;
};

/// The uses of all doors on each day of `window`, which has rows.
std::vector<double> dayTotals(const UsageWindow& window);

/// The uses of `row` over all its days.
double totalUses(const DoorRow& row);

/// The uses of the doors, run by run, over a window of days.
class DoorUsage final : public HistoryBlockSink {
 public:
  /// Uses over the last `days` (1 or more) days.
  explicit DoorUsage(int days);

  void block(std::span<const HistoryRecord> records) override;

  /// The window as the runs so far leave it.
  UsageWindow window() const;

 private:
  /// A series: the door it last followed and its uses on each day of the window.
  struct Series {
    long door = 0;
    std::string name;
    std::string counterFile;
    double count = 0;          ///< the count of its latest record
    long lastDay = 0;          ///< the day of its latest record
    bool inLastRun = false;    ///< whether the latest run has a record of it
    std::vector<double> uses;  ///< uses by day, at the place ringSlot gives a day
    std::vector<char> resets;  ///< resets by day, placed as the uses
  };

  /// Where day `day` is kept in a series' uses and resets.
  std::size_t ringSlot(long day) const;
  /// Finds for each record the series of the last run it follows; matches_ holds them.
  void matchSeries(std::span<const HistoryRecord> records);
  /// Indexes the places of the last run by their series' counter files and door numbers.
  void indexLastRun();
  /// The first place of the last run, not yet claimed, whose series' counter file (or else door
  /// number) is the record's, the record's own place tried first; -1 when none is.
  long followedSeries(const HistoryRecord& record, bool byCounterFile, std::size_t place) const;
  /// Adds one record to the series at `index`, a record of a run on `day`.
  void follow(std::size_t index, const HistoryRecord& record, long day);
  /// Moves the window's newest day on to `day`, clearing the days that come in and dropping the
  /// series no day of the window has.
  void advanceTo(long day);
  /// Drops the series that are not in the last run and have no record in the window.
  void dropStale();

  int days_;
  bool anyRun_ = false;
  long lastDay_ = 0;      ///< the window's newest day
  long firstRunDay_ = 0;  ///< the oldest day of any run
  long baselineDay_ = 0;  ///< the day of the history's first run
  std::vector<Series> series_;
  std::vector<std::size_t> lastRun_;  ///< the series of each record of the last run, in order
  std::vector<std::size_t> thisRun_;  ///< the series of each record of the run being read
  std::vector<long> matches_;         ///< per record of a run: its place in lastRun_, or -1
  std::vector<char> claimed_;         ///< per place in lastRun_: followed by a record already
  PlaceIndex byCounterFile_;          ///< the places in lastRun_ by their counter files
  PlaceIndex byDoor_;                 ///< the places in lastRun_ by their door numbers
};

}  // namespace molven::view
