/*
 * Turns runs of door counts into uses per day: each block is matched with the series of the run
 * before, and the rise of each count goes into a ring of day slots. A newer date first moves the
 * ring on and clears the slots it reuses; window() then copies the ring out, oldest day first.
 * lastRun_ holds indices into series_, so whatever moves series must renumber it.
 */
#include "view/door_usage.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string_view>
#include <utility>

namespace molven::view {

// Needs at least one row, and rows of equal length, which window() gives by filling each over the
// same days.
std::vector<double> dayTotals(const UsageWindow& window) {
  std::vector<double> totals(window.rows.front().uses.size(), 0.0);
  for (const DoorRow& row : window.rows) {
    std::transform(totals.begin(), totals.end(), row.uses.begin(), totals.begin(), std::plus<>());
  }
  return totals;
}

double totalUses(const DoorRow& row) {
  return std::accumulate(row.uses.begin(), row.uses.end(), 0.0);
}

DoorUsage::DoorUsage(int days) : days_(days) {}

std::size_t DoorUsage::ringSlot(long day) const {
  // The remainder is negative for days before 1970: with 14 days, day -1 gives -1 and so slot 13.
  const long slot = day % days_;
  return static_cast<std::size_t>(slot < 0 ? slot + days_ : slot);
}

void DoorUsage::block(std::span<const HistoryRecord> records) {
  // A block must hold at least one record; its first gives the day for the whole run.
  const long day = records.front().day;
  if (!anyRun_) {
    anyRun_ = true;
    lastDay_ = day;
    firstRunDay_ = day;
    baselineDay_ = day;
  }
  firstRunDay_ = std::min(firstRunDay_, day);
  // This comes before follow(), or the new day's uses would be wiped with its slot. The inLastRun
  // flags still describe the previous run here, which keeps its series through a long gap.
  if (day > lastDay_) {
    advanceTo(day);
  }
  matchSeries(records);
  for (const std::size_t index : lastRun_) {
    series_[index].inLastRun = false;
  }
  thisRun_.clear();
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::size_t index = 0;
    if (matches_[i] >= 0) {
      index = lastRun_[static_cast<std::size_t>(matches_[i])];
    } else {
      index = series_.size();
      Series fresh;
      // Starting from the record's own count makes the first difference zero, so a new door shows
      // neither uses nor a reset.
      fresh.count = records[i].count;
      fresh.lastDay = day;
      fresh.uses.assign(static_cast<std::size_t>(days_), 0.0);
      fresh.resets.assign(static_cast<std::size_t>(days_), 0);
      series_.push_back(std::move(fresh));
    }
    follow(index, records[i], day);
    thisRun_.push_back(index);
  }
  // Swapped, not copied: both keep their room, so a run takes no allocation once the board's
  // doors are known.
  std::swap(lastRun_, thisRun_);
}

namespace {

/// The hash a place of the last run is indexed under by its counter file.
std::size_t keyHash(const std::string& counterFile) {
  return std::hash<std::string_view>{}(counterFile);
}

/// The hash a place of the last run is indexed under by its door number.
std::size_t keyHash(long door) { return std::hash<long>{}(door); }

}  // namespace

void DoorUsage::indexLastRun() {
  byCounterFile_.reset(lastRun_.size());
  byDoor_.reset(lastRun_.size());
  for (std::size_t at = lastRun_.size(); at-- > 0;) {
    const Series& series = series_[lastRun_[at]];
    byCounterFile_.add(at, keyHash(series.counterFile));
    byDoor_.add(at, keyHash(series.door));
  }
}

void DoorUsage::matchSeries(std::span<const HistoryRecord> records) {
  matches_.assign(records.size(), -1);
  claimed_.assign(lastRun_.size(), 0);
  indexLastRun();
  // Counter files are tried for all records before any door number. If door 1 had file A, and now
  // door 1 has C and door 2 has A, door 2 keeps the series; in one pass door 1 would take it by
  // number.
  for (const bool byCounterFile : {true, false}) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (matches_[i] < 0) {
        matches_[i] = followedSeries(records[i], byCounterFile, i);
        if (matches_[i] >= 0) {
          claimed_[static_cast<std::size_t>(matches_[i])] = 1;
        }
      }
    }
  }
}

long DoorUsage::followedSeries(const HistoryRecord& record, bool byCounterFile,
                               std::size_t place) const {
  const auto follows = [&](std::size_t at) {
    const Series& series = series_[lastRun_[at]];
    return claimed_[at] == 0 &&
           (byCounterFile ? series.counterFile == record.counterFile : series.door == record.door);
  };
  // A board's doors mostly stand where they stood in the run before.
  if (place < lastRun_.size() && follows(place)) {
    return static_cast<long>(place);
  }
  const PlaceIndex& index = byCounterFile ? byCounterFile_ : byDoor_;
  const std::size_t hash = byCounterFile ? keyHash(record.counterFile) : keyHash(record.door);
  // Different keys may share a hash, so follows() compares the keys themselves.
  for (std::size_t at = index.first(hash); at != PlaceIndex::kNone; at = index.next(at)) {
    if (follows(at)) {
      return static_cast<long>(at);
    }
  }
  return -1;
}

void DoorUsage::follow(std::size_t index, const HistoryRecord& record, long day) {
  Series& series = series_[index];
  // A run dated before the window only updates the count. With 14 days up to day 100, day 86 would
  // fall in day 100's slot.
  if (day > lastDay_ - days_) {
    const std::size_t slot = ringSlot(day);
    // A count going from 120 to 5 marks a reset; a following 9 then adds 4.
    if (record.count < series.count) {
      series.resets[slot] = 1;
    } else {
      series.uses[slot] += record.count - series.count;
    }
  }
  series.door = record.door;
  series.name = record.name;
  series.counterFile = record.counterFile;
  series.count = record.count;
  series.lastDay = std::max(series.lastDay, day);
  series.inLastRun = true;
}

void DoorUsage::advanceTo(long day) {
  // A gap longer than the ring needs each slot cleared only once.
  const long steps = std::min<long>(day - lastDay_, days_);
  for (Series& series : series_) {
    for (long step = 1; step <= steps; ++step) {
      const std::size_t slot = ringSlot(lastDay_ + step);
      series.uses[slot] = 0;
      series.resets[slot] = 0;
    }
  }
  lastDay_ = day;
  dropStale();
}

void DoorUsage::dropStale() {
  const long firstDay = lastDay_ - days_ + 1;
  std::vector<std::size_t> newIndex(series_.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < series_.size(); ++i) {
    if (series_[i].inLastRun || series_[i].lastDay >= firstDay) {
      newIndex[i] = kept;
      // Kept series close up in order, so a move only overwrites a place already moved from or
      // dropped.
      if (kept != i) {
        series_[kept] = std::move(series_[i]);
      }
      ++kept;
    }
  }
  series_.resize(kept);
  // Every series named here has inLastRun set, so it was kept and has a new index.
  for (std::size_t& index : lastRun_) {
    index = newIndex[index];
  }
}

UsageWindow DoorUsage::window() const {
  UsageWindow window;
  if (!anyRun_) {
    return window;
  }
  window.lastDay = lastDay_;
  window.firstDay = std::max(lastDay_ - days_ + 1, firstRunDay_);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < series_.size(); ++i) {
    if (series_[i].inLastRun || series_[i].lastDay >= window.firstDay) {
      order.push_back(i);
    }
  }
  // By door number; where a door's number passed to another, the one in the last run first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (series_[a].door != series_[b].door) {
      return series_[a].door < series_[b].door;
    }
    return series_[a].inLastRun && !series_[b].inLastRun;
  });
  for (const std::size_t index : order) {
    const Series& series = series_[index];
    DoorRow row;
    row.door = series.door;
    row.name = series.name;
    for (long day = window.firstDay; day <= window.lastDay; ++day) {
      row.uses.push_back(series.uses[ringSlot(day)]);
      row.resets.push_back(series.resets[ringSlot(day)] != 0);
    }
    window.rows.push_back(std::move(row));
  }
  // A later run may carry an earlier date, so the baseline day need not be the oldest day.
  if (baselineDay_ >= window.firstDay) {
    window.baselineDay = baselineDay_;
  }
  return window;
}

}  // namespace molven::view
