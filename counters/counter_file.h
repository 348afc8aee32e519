#pragma once
// A door's counter file from its count to its rewrite: the one owner of the file while it is
// counted. It is held, summed and rewritten in place (counters/rewrite_in_place.h) on one handle
// that it keeps for the whole time, so the file keeps its inode and no other writer slips in
// between the count and the rewrite.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/values.h"
#include "host/host.h"
#include "run/run.h"
#include "textfiles/file_key.h"

namespace molven {

/// How long others may keep a counter file locked before it is counted without the lock.
inline constexpr std::chrono::milliseconds kHoldBound{2000};

/// The counter files a run has held so far, by the file each handle reached.
using HeldCounters = std::vector<FileKey>;

/// One counter file, held from its count to its rewrite on the input and then the output channel
/// of its number.
class CounterFile {
 public:
  /// Opens `path` on input channel `channel` (the channel's checks first, as any open makes
  /// them) and holds it for its rewrite: opened for reading and writing, other writers held back
  /// until the rewrite -- with a lease (no other process has it open; a new opener waits), tried
  /// once; where no lease can be had at once (another process has the file open, the run's user
  /// does not own it, the file system keeps none) or the file lies on a file system other
  /// machines write through (where a lease holds back this machine's openers alone), with an
  /// exclusive flock, which holds back the programs that lock, taken within kHoldBound; where
  /// others keep that locked past the bound, or the file system takes no lock, with neither (a
  /// file others may only read can never stop the run). Without a lease the rewrite follows the
  /// rules that lose no byte a door appends (counters/rewrite_in_place.h). Something
  /// other than a regular file (a FIFO, a socket, a device) fails with 75 before anything is read
  /// from it; a file in `heldBefore` (by another name, or a name swapped meanwhile) fails with
  /// 55, and a file held joins it. A rewrite a killed run left unfinished is completed first.
  /// The file is then read up to the size it has, no further (bytes appended later stay for the
  /// next run), and a hole in it is passed over, not read. A file that cannot be opened for
  /// writing, or a console device, is read as any input channel is and never held. No memory
  /// fails with 7.
  CounterFile(Run& run, const Text& path, std::int16_t channel, HeldCounters& heldBefore,
              const Where& where = Where::current());
  /// Closes the channel of a held file still being read, and lets go of the file.
  ~CounterFile();
  CounterFile(const CounterFile&) = delete;
  CounterFile& operator=(const CounterFile&) = delete;

  /// Adds every number field of the file to `sum` and keeps the last in `last`, as
  /// `addNumberFields` (counters/counter_file_sum.h) does.
  void sum(Count& sum, Count& last, const Where& where = Where::current());

  /// Ends the count and rewrites the file to hold `sum` alone in record form, a line written on
  /// the output channel of its number. A held file is rewritten in place over the bytes the count
  /// took, keeping the bytes appended since, then let go of; a file never held is written as
  /// any output file is, so a file that could not be opened for writing fails as an output open
  /// does.
  void rewrite(Count sum, const Where& where = Where::current());

  /// The paths of what lies at the names of the held file's journal and is no journal of molven's,
  /// left as it is (see counters/counter_journal.h).
  const std::vector<std::string>& journalsSetAside() const { return journalsSetAside_; }

 private:
  /// Opens the checked file for reading and writing, keeping it to hold; one that may not be
  /// written is opened for reading and handed to its input channel. 75 for what is not a regular
  /// file.
  void open(const CheckedOpen& checked, const Where& where);
  /// Holds the open file back from other writers, completes an unfinished rewrite, takes its
  /// size and joins it, by its canonical name `name` and the identity of the file held, to
  /// `heldBefore`.
  void hold(HeldCounters& heldBefore, const Text& name, const Where& where);
  /// The bytes the count took.
  std::uint64_t consumedBytes();
  /// Writes `sum` in record form as one line on the channel.
  void writeSum(Count sum, const Where& where);
  /// Lets go of the file, when it is held.
  void letGo();

  Run& run_;
  std::int16_t channel_;
  Text path_;                         ///< as it was given, for the output open of a file never held
  std::unique_ptr<host::File> file_;  ///< the held file; none when the input channel owns it
  std::unique_ptr<host::Directory> directory_;  ///< the held file's, where its journal goes
  bool exclusive_ = false;                      ///< under a lease
  std::uint64_t size_ = 0;  ///< its size once held: the count reads no byte past it
  bool reading_ = false;    ///< its input channel is open
  std::vector<std::string> journalsSetAside_;
};

}  // namespace molven
