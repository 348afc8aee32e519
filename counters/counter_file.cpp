#include "counters/counter_file.h"

#include <new>

#include "core/refusal_failure.h"
#include "counters/counter_file_sum.h"
#include "counters/rewrite_in_place.h"
#include "numbers/number_text.h"

namespace molven {
namespace {

using host::Refusal;

/// The bytes a counter file holding `sum` starts with: its record form on a line of its own, as
/// the line writer writes a count in record form to a channel.
std::string sumLine(Count sum) { return recordForm(sum) + "\r\n"; }

}  // namespace

CounterFile::CounterFile(Run& run, const Text& path, std::int16_t channel, HeldCounters& heldBefore,
                         const Where& where)
    : run_(run), channel_(channel) {
  const CheckedOpen checked = run.channels.checkOpen(path, channel, -1, OpenMode::Input, where);
  try {
    path_ = path;
    if (checked.device) {
      run.channels.openChannel(path, channel, -1, OpenMode::Input, where);
    } else {
      open(checked, where);
      if (file_) {
        hold(heldBefore, checked.name, where);
        run.channels.openInputOn(checked, channel, *file_, size_, where);
      }
    }
  } catch (const std::bad_alloc&) {
    letGo();
    raiseRunFailure(Failure::OutOfMemory, where);
  } catch (...) {
    letGo();
    throw;
  }
  reading_ = true;
}

CounterFile::~CounterFile() { letGo(); }

void CounterFile::open(const CheckedOpen& checked, const Where& where) {
  host::Host& host = run_.host;
  std::unique_ptr<host::File> file;
  std::unique_ptr<host::Directory> directory;
  Refusal refusal = host.open(checked.name, host::OpenMode::ReadWrite, file, &directory);
  // A file that may not be written is read all the same; its rewrite then fails.
  if (refusal != Refusal::None && refusal != Refusal::AccessDenied &&
      refusal != Refusal::WriteProtected) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  }
  const bool writable = refusal == Refusal::None;
  if (!writable) refusal = host.open(checked.name, host::OpenMode::Read, file);
  if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  if (!file->isRegularFile()) {
    file.reset();  // a FIFO, a socket or a device: nothing is read from it
    raiseRunFailure(failureFor(Refusal::AccessDenied, HostStep::OpenInput), where);
  }
  if (writable) {
    file_ = std::move(file);
    directory_ = std::move(directory);
    return;
  }
  std::uint64_t size = 0;  // a counter that may not be written is read to its size as well
  std::optional<std::uint64_t> readLimit;
  if (file->size(size) == Refusal::None) readLimit = size;
  run_.channels.openInputOn(checked, channel_, std::move(file), readLimit, where);
}

void CounterFile::hold(HeldCounters& heldBefore, const Text& name, const Where& where) {
  // Where other machines may write the file, a lease proves nothing: none is taken.
  host::File& file = *file_;
  Refusal refusal = file.fileSystem().shared ? Refusal::Unsupported : file.hold();
  exclusive_ = refusal == Refusal::None;
  if (refusal == Refusal::Unsupported || refusal == Refusal::SharingViolation) {
    // No rule of the rewrite needs it, but it keeps the count apart from a program that rewrites
    // or empties the file under the lock, and holds back the doors that lock before they append.
    refusal = file.lock(kHoldBound);
    // Others keep it locked past the bound, or the file system takes no lock: it is counted and
    // rewritten as for doors that take no lock.
    if (refusal == Refusal::Unsupported || refusal == Refusal::SharingViolation) {
      refusal = Refusal::None;
    }
  }
  RewriteRefusal failed{refusal, HostStep::OpenInput};  // a lock taken while opening
  if (!failed) failed = recoverRewrite(run_.host, *directory_, file, journalsSetAside_);
  if (!failed) failed = {file.size(size_)};
  if (failed) raiseRunFailure(failed.failure(), where);
  // The file the handle reached, not the one the name reached before: a name swapped for another
  // name of a file counted already fails as two names of one file do.
  if (const std::optional<host::FileIdentity> identity = file.identity()) {
    const FileKey held{name, identity};
    if (isAmong(held, heldBefore)) raiseRunFailure(Failure::FileAlreadyOpen, where);
    heldBefore.push_back(held);
  }
}

void CounterFile::sum(Count& sum, Count& last, const Where& where) {
  addNumberFields(run_.channels, channel_, sum, last, where);
}

std::uint64_t CounterFile::consumedBytes() {
  // All it read when its reading met the end of the file; where it stopped before (a 0x1A ends
  // the data), every byte up to the size the file had once held.
  const InputChannel& read = run_.channels.channelForReading(channel_);
  return read.endOfFileMet ? read.fileOffset : size_;
}

void CounterFile::rewrite(Count sum, const Where& where) {
  ChannelTable& channels = run_.channels;
  if (!file_) {
    channels.closeChannel(channel_, where);
    reading_ = false;
    channels.openChannel(path_, channel_, -1, OpenMode::Output, where);
    writeSum(sum, where);
    channels.closeChannel(channel_, where);
    return;
  }
  const CountedFile counted{*file_, exclusive_, consumedBytes()};
  channels.closeChannel(channel_, where);
  reading_ = false;
  RewriteRefusal failed = rewriteInPlace(run_.host, *directory_, counted, sumLine(sum));
  const Refusal closed = file_->close();
  file_.reset();
  directory_.reset();
  if (!failed) failed = {closed};
  if (failed) raiseRunFailure(failed.failure(), where);
}

void CounterFile::writeSum(Count sum, const Where& where) {
  run_.writer.channel(channel_, where).inRecordForm().number(sum, ItemEnding::LineEnd);
}

void CounterFile::letGo() {
  if (!file_) return;
  if (reading_) run_.channels.closeChannel(channel_);  // reads the file: it goes first
  file_.reset();
  directory_.reset();
}

}  // namespace molven
