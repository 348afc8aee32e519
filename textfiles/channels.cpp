#include "textfiles/channels.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

#include "core/refusal_failure.h"
#include "paths/canonical_path.h"
#include "textfiles/code_page_437.h"

namespace molven {
namespace {

using host::Refusal;

// Whether the `size` bytes at `bytes` are all 0x00 (the first tells at once for most buffers).
bool isAllZeros(const std::uint8_t* bytes, std::size_t size) {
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
  if (path.size() < 5 || path[4] != ':') return std::nullopt;
  Text name = path.substr(0, 4);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (name == "SCRN" || name == "CONS") return host::Stream::Output;
  if (name == "KYBD") return host::Stream::Input;
  for (const char* absent : {"COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"}) {
    if (name == absent) raiseRunFailure(Failure::DeviceUnavailable, where);
  }
  return std::nullopt;
}

}  // namespace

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

CheckedOpen ChannelTable::checkAndName(const Text& path, std::int16_t channel,
                                       std::int16_t bufferLength, OpenMode mode,
                                       const Where& where) {
  if (path.empty()) raiseRunFailure(Failure::BadFileNameOrNumber, where);
  CheckedOpen checked;
  checked.device = consoleStream(path, where);
  checked.name = checked.device ? path.substr(0, 5) : canonicalName(path, mode, where);
  if (channel < 1 || channel > 255) raiseRunFailure(Failure::BadFileNameOrNumber, where);
  if (channels_[static_cast<std::size_t>(channel)])
    raiseRunFailure(Failure::FileAlreadyOpen, where);
  const bool lengthGiven = bufferLength != -1;
  if (!lengthGiven) bufferLength = kDefaultBufferLength;
  if (bufferLength < 1) raiseRunFailure(Failure::IllegalFunctionCall, where);
  checked.bufferLength = bufferLength;
  // an input channel opened with a buffer length reads by that length, else by the larger block
  if (lengthGiven) checked.blockLength = static_cast<std::size_t>(bufferLength);
  return checked;
}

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

void ChannelTable::install(std::unique_ptr<Channel> channel, const Where& where) {
  try {
    if (channel->isDevice) channel->bufferLength = 1;
    auto length = static_cast<std::size_t>(channel->bufferLength);
    if (channel->mode == OpenMode::Input) {
      auto& input = static_cast<InputChannel&>(*channel);
      if (input.isDevice) input.blockLength = 1;
      if (input.readLimit && *input.readLimit < input.blockLength) {
        input.blockLength = static_cast<std::size_t>(*input.readLimit);
      }
      length = input.blockLength + kLongestUnreadKept;
    }
    channel->storage = std::make_unique<std::uint8_t[]>(kScanMargin + length + kScanMargin);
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
  if (mode == OpenMode::Output && !device) {
    std::vector<FileKey> open;
    for (const auto& other : channels_) {
      if (other && !other->isDevice) open.push_back({other->canonicalName, other->identity});
    }
    if (isAmong({opened->canonicalName, opened->identity}, open)) {
      raiseRunFailure(Failure::FileAlreadyOpen, where);
    }
  }
  openHost(*opened, mode, where);
  opened->isDevice = device || opened->file->isDeviceOrPipe();
  install(std::move(opened), where);
  if (mode == OpenMode::Input) return;
  auto& made = static_cast<OutputChannel&>(*channels_[static_cast<std::size_t>(channel)]);
  if (!made.isDevice && !made.replacement) replaceOrWriteInPlace(made, where);
}

void ChannelTable::replaceOrWriteInPlace(OutputChannel& channel, const Where& where) {
  channel.identity = host_.identity(channel.canonicalName);
  std::unique_ptr<host::Replacement> replacement;
  const Refusal refusal = host_.createReplacement(channel.file, channel.canonicalName, replacement);
  if (refusal == Refusal::None) {
    channel.owned.reset();
    channel.file = replacement.get();
    channel.replacement = std::move(replacement);
  } else if (refusal == Refusal::AccessDenied) {
    channel.inPlace = true;  // the directory takes no new file: write the target in place
  } else {
    release(channel.number);  // a refused create: no handle left, no room in the directory, ...
    raiseRunFailure(failureFor(refusal, HostStep::Create), where);
  }
}

void ChannelTable::openInputOn(const CheckedOpen& checked, std::int16_t channel,
                               std::unique_ptr<host::File> file,
                               std::optional<std::uint64_t> readLimit, const Where& where) {
  host::File& opened = *file;
  openInputWith(checked, channel, opened, std::move(file), readLimit, where);
}

void ChannelTable::openInputOn(const CheckedOpen& checked, std::int16_t channel, host::File& file,
                               std::optional<std::uint64_t> readLimit, const Where& where) {
  openInputWith(checked, channel, file, nullptr, readLimit, where);
}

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

void ChannelTable::openHost(Channel& channel, OpenMode mode, const Where& where) {
  const std::string& name = channel.canonicalName;
  if (channel.stream) {
    const Refusal refusal = host_.openStream(*channel.stream, channel.owned);
    if (mode == OpenMode::Output) {
      static_cast<OutputChannel&>(channel).toTerminal = host_.isTerminal(host::Stream::Output);
    }
    const HostStep step = mode == OpenMode::Input ? HostStep::OpenInput : HostStep::OpenOutput;
    if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, step), where);
    channel.file = channel.owned.get();
    return;
  }
  if (mode == OpenMode::Input) {
    const Refusal refusal = host_.openRead(name, channel.owned);
    if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, HostStep::OpenInput), where);
    channel.file = channel.owned.get();
    return;
  }
  const Refusal refusal = host_.openWrite(name, channel.owned);
  if (refusal == Refusal::NotFound) {
    // A new file is made beside its name and renamed into place at the close: a run that ends
    // before leaves no file there at all.
    auto& output = static_cast<OutputChannel&>(channel);
    const Refusal made = host_.createReplacement(nullptr, name, output.replacement);
    if (made != Refusal::None) raiseRunFailure(failureFor(made, HostStep::Create), where);
    output.file = output.replacement.get();
    return;
  }
  if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, HostStep::OpenOutput), where);
  channel.file = channel.owned.get();
}

void ChannelTable::closeChannel(std::int16_t channel, const Where& where) {
  Channel* open = find(channel);
  if (!open) return;
  Refusal refusal = Refusal::None;
  auto* output = open->mode == OpenMode::Output ? static_cast<OutputChannel*>(open) : nullptr;
  if (output) {
    flushChannel(*output, where);
    if (output->inPlace) writeInPlace(*output, where);
  }
  if (output && output->replacement) {
    refusal = output->replacement->commit();
  } else if (open->owned) {
    refusal = open->owned->close();
  }
  const bool isDevice = open->isDevice;
  channels_[open->number].reset();
  if (refusal != Refusal::None) raiseRunFailure(transferFailure(refusal, isDevice), where);
}

void ChannelTable::closeAllChannels(const Where& where) {
  for (const int number : openNumbers()) closeChannel(static_cast<std::int16_t>(number), where);
}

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

bool ChannelTable::refill(InputChannel& channel, const Where& where) {
  if (channel.endOfFileMet || !readAfter(channel, 0, where)) {
    channel.dataEnded = true;
    return false;
  }
  return true;
}

bool ChannelTable::refillKeepingUnread(InputChannel& channel, const Where& where) {
  const auto unread = static_cast<std::size_t>(channel.bufferedEnd - channel.position);
  if (channel.dataEnded || channel.endOfFileMet || unread >= kLongestUnreadKept) return false;
  // a 0x1A among them ends a disk file's data: nothing after it is read
  if (!channel.isDevice &&
      std::memchr(channel.buffer + channel.position, 0x1A, unread) != nullptr) {
    return false;
  }
  std::memmove(channel.buffer, channel.buffer + channel.position, unread);
  channel.bufferedEnd = static_cast<std::uint32_t>(unread);
  channel.position = 0;
  if (readAfter(channel, unread, where)) return true;
  if (unread == 0) channel.dataEnded = true;
  return false;
}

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

void ChannelTable::flushChannel(OutputChannel& channel, const Where& where) {
  if (channel.inPlace) {
    channel.gathered.append(reinterpret_cast<const char*>(channel.buffer), channel.position);
    channel.position = 0;
    return;
  }
  if (channel.position == 0) return;
  if (channel.toTerminal) {
    writeToTerminal(channel, where);
    return;
  }
  const host::Transfer put = channel.file->write(channel.buffer, channel.position);
  if (put.refusal != Refusal::None) failTransfer(channel, put.refusal, where);
  channel.position = 0;
}

void ChannelTable::writeInPlace(OutputChannel& channel, const Where& where) {
  // The room is set aside and the file-size limit checked before a byte changes, so a full disk
  // leaves the old bulletin whole; only then is it overwritten and cut to the new length.
  const std::string& bytes = channel.gathered;
  Refusal refusal = channel.file->reserve(bytes.size());
  if (refusal != Refusal::None) failTransfer(channel, refusal, where);
  const host::Transfer put =
      channel.file->writeAt(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (put.refusal != Refusal::None) failTransfer(channel, put.refusal, where);
  refusal = channel.file->cut(bytes.size());
  if (refusal != Refusal::None) failTransfer(channel, refusal, where);
}

void ChannelTable::writeToTerminal(OutputChannel& channel, const Where& where) {
  for (std::uint32_t n = 0; n < channel.position; ++n) {
    const std::string_view glyph = terminalGlyph(reinterpret_cast<const char&>(channel.buffer[n]));
    const host::Transfer put =
        channel.file->write(reinterpret_cast<const std::uint8_t*>(glyph.data()), glyph.size());
    if (put.refusal != Refusal::None) failTransfer(channel, put.refusal, where);
  }
  channel.position = 0;
}

void ChannelTable::failTransfer(Channel& channel, Refusal refusal, const Where& where) {
  const Failure failure = transferFailure(refusal, channel.isDevice);
  release(channel.number);
  raiseRunFailure(failure, where);
}

void ChannelTable::release(std::uint8_t number) {
  channels_[number].reset();  // a replacement uncommitted is discarded, an owned file closed
}

}  // namespace molven
