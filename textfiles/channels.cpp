/*
 * Opens, fills, flushes and closes the numbered channels through which a running program reads and
 * writes files and the console. An open checks its arguments, builds a channel, attaches a host
 * file or a sink to it, and then gives it a buffer and its slot in `channels_`. Reading refills
 * that buffer block by block and tracks the file offset against an optional limit. Written bytes
 * go from the buffer to the sink, which is finished only by a close. A transfer the host refuses
 * empties the slot before the failure is raised, so no reference to that channel may be used
 * afterwards.
 */
#include "textfiles/channels.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

#include "core/refusal_failure.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

using host::Refusal;

// Whether the `size` bytes at `bytes` are all 0x00 (the first tells at once for most buffers).
bool isAllZeros(const std::uint8_t* bytes, std::size_t size) {
  // Comparing the buffer with itself shifted by one byte shows that each byte equals the next, so
  // with the first byte 0x00 they are all 0x00. A size of 1 compares nothing and rests on the
  // first byte.
  return size > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0;
}

// A refused transfer: on a device always a device I/O error, on a disk file the refusal's.
Failure transferFailure(Refusal refusal, bool isDevice) {
  return isDevice ? Failure::DeviceIOError : failureFor(refusal, HostStep::Transfer);
}

// The stream a device name ("SCRN:", ...) stands for, or nothing when `path` is a file path.
// The console devices are standard input and output; the serial ports, printers and the pipe do
// not exist here.
std::optional<host::Stream> consoleStream(const Text& path, const Where& where) {
  // Only the first five characters count: "scrn:abc" is the console as much as "SCRN:" is, while
  // "C:\a" is too short and has no colon at index 4.
  if (path.size() < 5 || path[4] != ':') return std::nullopt;
  Text name = path.substr(0, 4);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (name == "SCRN" || name == "CONS") return host::Stream::Output;
  if (name == "KYBD") return host::Stream::Input;
  for (const char* absent : {"COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"}) {
    if (name == absent) raiseRunFailure(Failure::DeviceUnavailable, where);
  }
  // Four other characters before a colon are no failure here: the path is treated as a file's.
  return std::nullopt;
}

}  // namespace

// Channels still open here are dropped without a flush or a finish, and so without raising a
// failure from a destructor. Output that must be kept has to be closed before this.
ChannelTable::~ChannelTable() {
  for (auto& channel : channels_) {
    if (channel) release(channel->number);
  }
}

void ChannelTable::openChannel(const Text& path, std::int16_t channel, std::int16_t bufferLength,
                               OpenMode mode, const Where& where) {
  try {
    openAndMake(path, channel, bufferLength, mode, where);
  } catch (const std::bad_alloc&) {
    raiseRunFailure(Failure::OutOfMemory, where);
  }
}

CheckedOpen ChannelTable::checkOpen(const Text& path, std::int16_t channel,
                                    std::int16_t bufferLength, OpenMode mode, const Where& where) {
  try {
    return checkAndName(path, channel, bufferLength, mode, where);
  } catch (const std::bad_alloc&) {
    raiseRunFailure(Failure::OutOfMemory, where);
  }
}

// The order of the checks decides which failure a call with several faults reports: an empty path,
// an absent device, the name, the channel number, a channel in use, then the buffer length. No
// file is opened here.
CheckedOpen ChannelTable::checkAndName(const Text& path, std::int16_t channel,
                                       std::int16_t bufferLength, OpenMode mode,
                                       const Where& where) {
  if (path.empty()) raiseRunFailure(Failure::BadFileNameOrNumber, where);
  CheckedOpen checked;
  checked.device = consoleStream(path, where);
  // A device keeps just its five characters as its name, so "SCRN:abc" is named "SCRN:".
  checked.name = checked.device ? path.substr(0, 5) : canonicalName(path, mode, where);
  if (channel < 1 || channel > 255) raiseRunFailure(Failure::BadFileNameOrNumber, where);
  // The slot may be looked up only after the range check above, which keeps the index within 1 to
  // 255.
  if (channels_[static_cast<std::size_t>(channel)])
    raiseRunFailure(Failure::FileAlreadyOpen, where);
  // The value -1 means that no length was given and selects the default; 0 or -2 counts as given
  // and is refused below.
  const bool lengthGiven = bufferLength != -1;
  if (!lengthGiven) bufferLength = kDefaultBufferLength;
  if (bufferLength < 1) raiseRunFailure(Failure::IllegalFunctionCall, where);
  checked.bufferLength = bufferLength;
  // an input channel opened with a buffer length reads by that length, else by the larger block
  if (lengthGiven) checked.blockLength = static_cast<std::size_t>(bufferLength);
  return checked;
}

// The mode fixes the concrete type: Input makes an InputChannel, any other mode an OutputChannel.
// The static_casts in this code test only `mode`, so the two must never disagree. The number must
// already be checked, as it is narrowed to eight bits.
std::unique_ptr<Channel> ChannelTable::newChannel(std::int16_t number, OpenMode mode,
                                                  std::int16_t bufferLength) {
  std::unique_ptr<Channel> made;
  if (mode == OpenMode::Input) {
    made = std::make_unique<InputChannel>();
  } else {
    made = std::make_unique<OutputChannel>();
  }
  made->number = static_cast<std::uint8_t>(number);
  made->mode = mode;
  made->bufferLength = bufferLength;
  return made;
}

// Runs after the file is attached, because `isDevice` and `readLimit` decide the buffer's size.
// The slot is filled last, so a failed allocation leaves the table as it was.
void ChannelTable::install(std::unique_ptr<Channel> channel, const Where& where) {
  try {
    // A device gets a buffer of one byte, and an input device is read one byte at a time.
    if (channel->isDevice) channel->bufferLength = 1;
    auto length = static_cast<std::size_t>(channel->bufferLength);
    if (channel->mode == OpenMode::Input) {
      auto& input = static_cast<InputChannel&>(*channel);
      if (input.isDevice) input.blockLength = 1;
      // A small file needs no full block: a limit of 10 with a block of 512 gives a block of 10. A
      // limit of 0 gives a block of 0, which readAfter takes as the end of the file.
      if (input.readLimit && *input.readLimit < input.blockLength) {
        input.blockLength = static_cast<std::size_t>(*input.readLimit);
      }
      // refillKeepingUnread puts a whole block behind fewer than kLongestUnreadKept unread bytes,
      // so both must fit.
      length = input.blockLength + kLongestUnreadKept;
    }
    channel->storage = std::make_unique<std::uint8_t[]>(kScanMargin + length + kScanMargin);
    // `buffer` starts behind the first margin, so kScanMargin bytes on either side of the data
    // still belong to the allocation.
    channel->buffer = channel->storage.get() + kScanMargin;
  } catch (const std::bad_alloc&) {
    channel.reset();  // a replacement uncommitted is discarded, an owned file closed
    raiseRunFailure(Failure::OutOfMemory, where);
  }
  const std::size_t number = channel->number;
  channels_[number] = std::move(channel);
}

void ChannelTable::openAndMake(const Text& path, std::int16_t channel, std::int16_t bufferLength,
                               OpenMode mode, const Where& where) {
  CheckedOpen checked = checkAndName(path, channel, bufferLength, mode, where);
  std::unique_ptr<Channel> opened = newChannel(channel, mode, checked.bufferLength);
  opened->canonicalName = std::move(checked.name);
  opened->stream = checked.device;
  if (mode == OpenMode::Input)
    static_cast<InputChannel&>(*opened).blockLength = checked.blockLength;
  const bool device = checked.device.has_value();
  if (!device) opened->identity = host_.identity(opened->canonicalName);
  // An output to a disk file that any channel already has open, for reading or writing, is refused
  // before the host opens it. Opening for input makes no such check.
  if (mode == OpenMode::Output && !device) {
    std::vector<FileKey> open;
    for (const auto& other : channels_) {
      if (other && !other->isDevice) open.push_back({other->canonicalName, other->identity});
    }
    if (isAmong({opened->canonicalName, opened->identity}, open)) {
      raiseRunFailure(Failure::FileAlreadyOpen, where);
    }
  }
  if (mode == OpenMode::Input) {
    openInput(static_cast<InputChannel&>(*opened), where);
  } else {
    openOutput(static_cast<OutputChannel&>(*opened), where);
  }
  install(std::move(opened), where);
}

// `target` is the existing file, already opened for writing. Its contents are replaced through a
// new file where the directory allows one; otherwise the open handle itself becomes the sink.
void ChannelTable::replaceOrWriteInPlace(OutputChannel& channel, std::unique_ptr<host::File> target,
                                         const Where& where) {
  channel.identity = host_.identity(channel.canonicalName);
  std::unique_ptr<host::Replacement> replacement;
  const Refusal refusal = host_.createReplacement(target.get(), channel.canonicalName, replacement);
  if (refusal == Refusal::None) {
    target.reset();
    channel.sink = replacementSink(std::move(replacement));
  } else if (refusal == Refusal::AccessDenied) {
    channel.sink = inPlaceSink(std::move(target));  // the directory takes no new file
  } else {
    raiseRunFailure(failureFor(refusal, HostStep::Create), where);  // no handle left, no room...
  }
}

void ChannelTable::openInputOn(const CheckedOpen& checked, std::int16_t channel,
                               std::unique_ptr<host::File> file,
                               std::optional<std::uint64_t> readLimit, const Where& where) {
  // The reference is taken before the call, since `*file` and the move of `file` would otherwise
  // be arguments of one call, with no set order between them.
  host::File& opened = *file;
  openInputWith(checked, channel, opened, std::move(file), readLimit, where);
}

// The caller keeps ownership: the file must outlive the channel, and closeChannel does not close
// it.
void ChannelTable::openInputOn(const CheckedOpen& checked, std::int16_t channel, host::File& file,
                               std::optional<std::uint64_t> readLimit, const Where& where) {
  openInputWith(checked, channel, file, nullptr, readLimit, where);
}

// `checked` must come from checkOpen for this same channel number. The range and the free slot are
// not checked again, and install would replace a channel already there.
void ChannelTable::openInputWith(const CheckedOpen& checked, std::int16_t channel, host::File& file,
                                 std::unique_ptr<host::File> owned,
                                 std::optional<std::uint64_t> readLimit, const Where& where) {
  std::unique_ptr<Channel> opened;
  try {
    opened = newChannel(channel, OpenMode::Input, checked.bufferLength);
    opened->canonicalName = checked.name;
  } catch (const std::bad_alloc&) {
    raiseRunFailure(Failure::OutOfMemory, where);
  }
  auto& input = static_cast<InputChannel&>(*opened);
  input.blockLength = checked.blockLength;
  input.file = &file;
  input.owned = std::move(owned);
  input.isDevice = file.isDeviceOrPipe();
  input.readLimit = readLimit;
  install(std::move(opened), where);
}

// Gives nothing for an empty path, a console device or a name that cannot be resolved. The absent
// devices raise in consoleStream and end up in the catch below.
std::optional<FileKey> ChannelTable::fileKeyOf(const Text& path) {
  try {
    if (path.empty() || consoleStream(path, Where::current())) return std::nullopt;
    Text name = canonicalName(path, OpenMode::Input, Where::current());
    std::optional<host::FileIdentity> identity = host_.identity(name);
    return FileKey{std::move(name), identity};
  } catch (const RunFailure&) {
    return std::nullopt;  // its open reports it, in its turn
  }
}

// The mode affects only which failure is reported when the current directory cannot be had, not
// the name.
Text ChannelTable::canonicalName(const Text& path, OpenMode mode, const Where& where) {
  std::string directory;
  const Refusal refusal = host_.currentDirectory(directory);
  if (refusal != Refusal::None) {
    raiseRunFailure(
        failureFor(refusal, mode == OpenMode::Input ? HostStep::OpenInput : HostStep::OpenOutput),
        where);
  }
  return canonicalPath(path, directory, where);
}

void ChannelTable::openInput(InputChannel& channel, const Where& where) {
  const Refusal refusal =
      channel.stream ? host_.openStream(*channel.stream, channel.owned)
                     : host_.open(channel.canonicalName, host::OpenMode::Read, channel.owned);
  if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
  channel.file = channel.owned.get();
  // A console stream counts as a device without asking the file, even when it is redirected.
  channel.isDevice = channel.stream || channel.file->isDeviceOrPipe();
}

// The sink follows from what the name stands for: a console stream or a device is written
// directly, a missing file is created through a replacement, and an existing disk file goes to
// replaceOrWriteInPlace. `isDevice` must be set on each path, as install sizes the buffer by it.
void ChannelTable::openOutput(OutputChannel& channel, const Where& where) {
  std::unique_ptr<host::File> file;
  if (channel.stream) {
    const Refusal refusal = host_.openStream(*channel.stream, file);
    const bool toTerminal = host_.isTerminal(host::Stream::Output);
    if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, HostStep::OpenOutput), where);
    channel.isDevice = true;
    channel.sink = fileSink(std::move(file), toTerminal);
    return;
  }
  const Refusal refusal = host_.open(channel.canonicalName, host::OpenMode::Write, file);
  if (refusal == Refusal::NotFound) {
    // A new file is made beside its name and renamed into place at the close: a run that ends
    // before leaves no file there at all.
    std::unique_ptr<host::Replacement> replacement;
    const Refusal made = host_.createReplacement(nullptr, channel.canonicalName, replacement);
    if (made != Refusal::None) raiseRunFailure(failureFor(made, HostStep::Create), where);
    // Asked before the next line moves the replacement into the sink.
    channel.isDevice = replacement->isDeviceOrPipe();
    channel.sink = replacementSink(std::move(replacement));
    return;
  }
  if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, HostStep::OpenOutput), where);
  channel.isDevice = file->isDeviceOrPipe();
  if (channel.isDevice) {
    channel.sink = fileSink(std::move(file), false);
  } else {
    replaceOrWriteInPlace(channel, std::move(file), where);
  }
}

// Closing a channel that is not open does nothing. If the flush fails, failTransfer has already
// released the channel and raised, so finish is not reached.
void ChannelTable::closeChannel(std::int16_t channel, const Where& where) {
  Channel* open = find(channel);
  if (!open) return;
  Refusal refusal = Refusal::None;
  if (open->mode == OpenMode::Output) {
    auto& output = static_cast<OutputChannel&>(*open);
    flushChannel(output, where);
    refusal = output.sink->finish();
  } else if (auto& input = static_cast<InputChannel&>(*open); input.owned) {
    refusal = input.owned->close();
  }
  // Saved before the reset destroys the channel. The slot is emptied before the failure is raised,
  // so the number is free again even after a failed close.
  const bool isDevice = open->isDevice;
  channels_[open->number].reset();
  if (refusal != Refusal::None) raiseRunFailure(transferFailure(refusal, isDevice), where);
}

// Closes in ascending order. The first failure stops the loop and leaves the higher numbers open.
void ChannelTable::closeAllChannels(const Where& where) {
  for (const int number : openNumbers()) closeChannel(static_cast<std::int16_t>(number), where);
}

// Input channels, devices and outputs passed to markWhole are closed as usual; only disk outputs
// without that mark are dropped.
void ChannelTable::closeWholeChannels(const Where& where) {
  for (const int number : openNumbers()) {
    Channel& open = *channels_[static_cast<std::size_t>(number)];
    if (open.mode == OpenMode::Output && !open.isDevice &&
        !static_cast<OutputChannel&>(open).whole) {
      release(open.number);  // its bytes are not all there: the file keeps what it held
    } else {
      closeChannel(static_cast<std::int16_t>(number), where);
    }
  }
}

void ChannelTable::markWhole(std::int16_t channel) {
  Channel* open = find(channel);
  if (open && open->mode == OpenMode::Output) static_cast<OutputChannel*>(open)->whole = true;
}

std::vector<int> ChannelTable::openNumbers() const {
  std::vector<int> numbers;
  // Slot 0 is skipped because checkAndName accepts no number below 1.
  for (std::size_t n = 1; n < channels_.size(); ++n) {
    if (channels_[n]) numbers.push_back(static_cast<int>(n));
  }
  return numbers;
}

OutputChannel& ChannelTable::channelForWriting(std::int16_t channel, const Where& where) {
  Channel* open = find(channel);
  if (!open) raiseRunFailure(Failure::BadFileNameOrNumber, where);
  if (open->mode == OpenMode::Input) raiseRunFailure(Failure::BadFileMode, where);
  return static_cast<OutputChannel&>(*open);
}

// Overwrites the buffer from its start, so all its bytes must have been consumed. Once the end of
// the file was met the host is not asked again.
bool ChannelTable::refill(InputChannel& channel, const Where& where) {
  if (channel.endOfFileMet || !readAfter(channel, 0, where)) {
    channel.dataEnded = true;
    return false;
  }
  return true;
}

// Reads more while bytes are still unread: with position 500 and bufferedEnd 512, the 12 unread
// bytes move to the front and the next block lands at offset 12. False means that nothing was
// added; the unread bytes can still be consumed.
bool ChannelTable::refillKeepingUnread(InputChannel& channel, const Where& where) {
  const auto unread = static_cast<std::size_t>(channel.bufferedEnd - channel.position);
  if (channel.dataEnded || channel.endOfFileMet || unread >= kLongestUnreadKept) return false;
  // a 0x1A among them ends a disk file's data: nothing after it is read
  if (!channel.isDevice &&
      std::memchr(channel.buffer + channel.position, 0x1A, unread) != nullptr) {
    return false;
  }
  std::memmove(channel.buffer, channel.buffer + channel.position, unread);
  // Set before the read, because readAfter leaves these fields alone at the end of the file and
  // the kept bytes must stay valid.
  channel.bufferedEnd = static_cast<std::uint32_t>(unread);
  channel.position = 0;
  if (readAfter(channel, unread, where)) return true;
  // With bytes still unread the data has not ended yet, though the file has.
  if (unread == 0) channel.dataEnded = true;
  return false;
}

// Reads one block behind the `kept` bytes, which the caller has already placed at the start of the
// buffer. False means the end of the file or of the limit.
bool ChannelTable::readAfter(InputChannel& channel, std::size_t kept, const Where& where) {
  std::size_t wanted = channel.blockLength;
  if (channel.readLimit) {
    // a file read to a set size is read no further: the bytes it gains meanwhile are not read
    wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(wanted, *channel.readLimit - channel.fileOffset));
  }
  const host::Transfer got =
      wanted == 0 ? host::Transfer{} : channel.file->read(channel.buffer + kept, wanted);
  if (got.refusal != Refusal::None) failTransfer(channel, got.refusal, where);
  if (got.bytes == 0) {
    channel.endOfFileMet = true;
    return false;
  }
  channel.fileOffset += got.bytes;
  channel.bufferedEnd = static_cast<std::uint32_t>(kept + got.bytes);
  channel.position = 0;
  // Only a full block of zeros in a file with a limit is worth asking about a hole; skipHole also
  // needs the limit to be set.
  if (channel.readLimit && got.bytes == wanted && isAllZeros(channel.buffer + kept, got.bytes)) {
    skipHole(channel, where);
  }
  return true;
}

void ChannelTable::skipHole(InputChannel& channel, const Where& where) {
  std::uint64_t skipped = 0;
  const Refusal refusal = channel.file->skipHole(skipped);
  if (refusal != Refusal::None) failTransfer(channel, refusal, where);
  // 0x00 bytes read as nothing: the zeros already in the buffer stand for the whole hole
  channel.fileOffset = std::min(channel.fileOffset + skipped, *channel.readLimit);
}

// For output, `position` counts the bytes waiting in the buffer. It returns to 0 only once the
// sink has taken them.
void ChannelTable::flushChannel(OutputChannel& channel, const Where& where) {
  if (channel.position == 0) return;
  const Refusal refusal = channel.sink->put(channel.buffer, channel.position);
  if (refusal != Refusal::None) failTransfer(channel, refusal, where);
  channel.position = 0;
}

void ChannelTable::failTransfer(Channel& channel, Refusal refusal, const Where& where) {
  // Worked out first, because release destroys `channel`. The caller's reference is dead from then
  // on, which is why this must raise and not return.
  const Failure failure = transferFailure(refusal, channel.isDevice);
  release(channel.number);
  raiseRunFailure(failure, where);
}

// Nothing is flushed or finished here: bytes still in the buffer are lost.
void ChannelTable::release(std::uint8_t number) {
  channels_[number].reset();  // a replacement uncommitted is discarded, an owned file closed
}

}  // namespace molven
