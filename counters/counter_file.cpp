#include "counters/counter_file.h"

#include <algorithm>
#include <new>

#include "core/refusal_failure.h"
#include "counters/counter_file_sum.h"
#include "counters/rewrite_in_place.h"

namespace molven {

using host::Refusal;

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
      if (handle_ != -1) {
        hold(heldBefore, where);
        run.channels.openInputOn(checked, channel, handle_, size_, HandleOwner::Opener, where);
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
  host::Handle handle = -1;
  Refusal refusal = host.openReadWrite(checked.name, handle);
  // A file that may not be written is read all the same; its rewrite then fails.
  if (refusal != Refusal::None && refusal != Refusal::AccessDenied &&
      refusal != Refusal::WriteProtected) {
    raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  }
  const bool writable = refusal == Refusal::None;
  if (!writable) refusal = host.openRead(checked.name, handle);
  if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  if (!host.isRegularFile(handle)) {
    host.close(handle);  // a FIFO, a socket or a device: nothing is read from it
    raiseRunFailure(failureFor(Refusal::AccessDenied, HostStep::OpenInput), where);
  }
  if (writable) {
    handle_ = handle;
    name_ = checked.name;
    return;
  }
  std::uint64_t size = 0;  // a counter that may not be written is read to its size as well
  std::optional<std::uint64_t> readLimit;
  if (host.sizeOf(handle, size) == Refusal::None) readLimit = size;
  run_.channels.openInputOn(checked, channel_, handle, readLimit, HandleOwner::Channel, where);
}

void CounterFile::hold(HeldCounters& heldBefore, const Where& where) {
  host::Host& host = run_.host;
  // Where other machines may write the file, a lease proves nothing: none is taken.
  Refusal refusal =
      host.fileSystemOf(handle_).shared ? Refusal::Unsupported : host.holdExclusive(handle_);
  exclusive_ = refusal == Refusal::None;
  if (refusal == Refusal::Unsupported || refusal == Refusal::SharingViolation) {
    // No rule of the rewrite needs it, but it keeps the count apart from a program that rewrites
    // or empties the file under the lock, and holds back the doors that lock before they append.
    refusal = host.lockExclusive(handle_, kHoldBound);
    // Others keep it locked past the bound, or the file system takes no lock: it is counted and
    // rewritten as for doors that take no lock.
    if (refusal == Refusal::Unsupported || refusal == Refusal::SharingViolation) {
      refusal = Refusal::None;
    }
  }
  RewriteRefusal failed{refusal, HostStep::OpenInput};  // a lock taken while opening
  if (!failed) failed = recoverRewrite(host, name_, handle_, journalsSetAside_);
  if (!failed) failed = {host.sizeOf(handle_, size_)};
  if (failed) raiseRunFailure(failed.failure(), where);
  // The file the handle reached, not the one the name reached before: a name swapped for another
  // name of a file counted already fails as two names of one file do.
  if (const std::optional<host::FileIdentity> identity = host.identityOf(handle_)) {
    if (std::find(heldBefore.begin(), heldBefore.end(), *identity) != heldBefore.end()) {
      raiseRunFailure(Failure::FileAlreadyOpen, where);
    }
    heldBefore.push_back(*identity);
  }
}

void CounterFile::sum(Count& sum, Count& last, const Where& where) {
  addNumberFields(run_.channels, channel_, sum, last, where);
}

std::uint64_t CounterFile::consumedBytes() {
  // All it read when its reading met the end of the file; where it stopped before (a 0x1A ends
  // the data), every byte up to the size the file had once held.
  const Channel& read = *run_.channels.find(channel_);
  return read.endOfFileMet ? read.fileOffset : size_;
}

void CounterFile::rewrite(Count sum, const Where& where) {
  ChannelTable& channels = run_.channels;
  if (handle_ == -1) {
    channels.closeChannel(channel_, where);
    reading_ = false;
    channels.openChannel(path_, channel_, -1, OpenMode::Output, where);
    writeSum(sum, where);
    channels.closeChannel(channel_, where);
    return;
  }
  const CountedFile counted{handle_, exclusive_, consumedBytes()};
  channels.closeChannel(channel_, where);
  reading_ = false;
  channels.openGathering(channel_, where);
  writeSum(sum, where);
  const std::string bytes = channels.takeGathered(channel_, where);
  RewriteRefusal failed = rewriteInPlace(run_.host, name_, counted, bytes);
  const Refusal closed = run_.host.close(handle_);
  handle_ = -1;
  if (!failed) failed = {closed};
  if (failed) raiseRunFailure(failed.failure(), where);
}

void CounterFile::writeSum(Count sum, const Where& where) {
  run_.writer.channel(channel_, where).inRecordForm().number(sum, ItemEnding::LineEnd);
}

void CounterFile::letGo() {
  if (handle_ == -1) return;
  if (reading_) run_.channels.closeChannel(channel_);  // reads the handle: it goes first
  run_.host.close(handle_);
  handle_ = -1;
}

}  // namespace molven
