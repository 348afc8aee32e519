#pragma once
// The door history a run keeps when asked to (molven --history FILE): one block appended after a
// run that ended normally, under the run lock, with one write and one sync. The file is opened and
// read before any counter file is touched, so a history that cannot be kept stops the run before
// it changes anything; a run reads its header and its tail back to the start of the last block,
// so its cost does not grow with the years the file holds. A torn tail a killed run left is cut
// before the block is appended; a new history is made whole, header and first block, as a bulletin
// is, so that a run killed at any moment leaves the file as it was or with the whole new block.

#include <cstdint>
#include <optional>

#include "board/door_table.h"
#include "history/history_scan.h"
#include "run/run.h"

namespace molven {

/// The history a run is asked to keep, and what the run found in it.
struct HistoryUse {
  /// As the command line gives it, relative to the board; none when no history is kept.
  std::optional<Text> path;
  bool countRuns = false;  ///< read the whole file to count its runs (a run reads only its tail)
  bool found = false;      ///< the file existed when the run opened it
  std::uint64_t runs = 0;  ///< the whole blocks it held then, when counted
};

/// A history file opened for the run's block; closed when destroyed.
class HistoryFile {
 public:
  /// Opens the history at `use.path` and reads it, filling in `found` and `runs`. Fails as the
  /// opening of an output file does for a refused open or create (an unsafe step, 75), with 55
  /// when it is the configuration the run opened (`run.configurationKey`), a counter file or a
  /// bulletin, and with 54 when it holds something other than a history.
  HistoryFile(Run& run, const Configuration& configuration, const DoorTable& doors, HistoryUse& use,
              const Where& where = Where::current());
  ~HistoryFile();
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  /// Appends `block` (nothing when it is empty) and makes it durable: a new file gets the header
  /// first. A refused write or sync fails as a transfer does (a full disk 61), with the file cut
  /// back to its whole blocks.
  void append(const Text& block, const Where& where = Where::current());

 private:
  void openExisting(bool countRuns, const Where& where);
  HistoryShape scanFrom(HistoryScanner scanner, std::uint64_t offset, const Where& where);
  HistoryShape scanTail(const Where& where);
  std::string readRange(std::uint64_t offset, std::uint64_t length, const Where& where);
  void appendInPlace(const Text& bytes, const Where& where);
  void makeNew(const Text& bytes, const Where& where);

  host::Host& host_;
  Text name_;                         ///< the canonical name
  std::unique_ptr<host::File> file_;  ///< the existing file, open; none for a new one
  HistoryShape shape_;
  std::uint64_t size_ = 0;
};

}  // namespace molven
