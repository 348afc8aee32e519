#pragma once
// The run's files, reached by channel number (1 to 255). A channel is an InputChannel or an
// OutputChannel, each with the state of its direction only, and buffers its bytes: an input
// channel is refilled by one host read of up to its block of bytes (on a
// disk file kInputBlockLength, or the buffer length its opener gave; on a device or a pipe one
// byte), an output channel hands its bytes to the host in one write when the buffer of
// `bufferLength` bytes is full or closed.
//
// Output to a disk file goes to a replacement beside it, which the close makes durable and
// renames over the target: the target keeps its old contents until the close (a target that did
// not exist is not there before it), and a failed flush leaves it untouched. The replacement
// takes the target's owner, group, mode and extended attributes; where it cannot (or the
// directory refuses a new file, or the target has more than one name), the channel gathers its
// bytes and its close cuts the target and writes them in place. An output channel whose writer
// has not marked it whole is discarded by the failure exit (`closeWholeChannels`), so a file is
// only ever given all of its new bytes.
//
// Output to the console device at a terminal shows each byte as its code page 437 glyph (CR and
// LF stay line ends), so a bulletin written to the screen sends the terminal no control code.
//
// A channel can also be opened on a file its opener opened (`openInputOn`), read to a set size.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/values.h"
#include "host/file.h"
#include "host/host.h"
#include "textfiles/file_key.h"
#include "textfiles/output_sink.h"

namespace molven {

/// How a channel was opened.
enum class OpenMode { Input = 1, Output = 2 };

/// The default buffer length of a channel.
inline constexpr std::int16_t kDefaultBufferLength = 512;

/// The bytes one host read brings into an input channel on a disk file opened with the default
/// buffer length: a block large enough that the reads cost little beside the bytes they bring.
/// A file read to a set size smaller than this has a block of that size.
inline constexpr std::size_t kInputBlockLength = std::size_t{64} * 1024;

/// The bytes readable before and after an input channel's buffered bytes, for a scanner that
/// reads them a word or a block at a time; what they hold is unspecified.
inline constexpr std::size_t kScanMargin = 64;

/// The most unread bytes that `refillKeepingUnread` moves ahead of a refill: more than a counter
/// line's text and its CR LF.
inline constexpr std::size_t kLongestUnreadKept = 16;

/// What `readByte` gives at the end of the data.
inline constexpr int kEndOfData = -1;

/// What an open has checked before it reaches the host: the console device a path names, or the
/// canonical name of the disk file it names, and the channel's buffer length.
struct CheckedOpen {
  Text name;  ///< a disk file's canonical name; a console device's name as it was opened by
  std::optional<host::Stream> device;  ///< the console device's stream
  std::int16_t bufferLength = kDefaultBufferLength;
  std::size_t blockLength = kInputBlockLength;  ///< input: the buffer length given, else the block
};

/// One open file of the run: what an input and an output channel both have.
struct Channel {
  virtual ~Channel() = default;

  std::uint8_t number = 0;
  OpenMode mode = OpenMode::Input;
  bool isDevice = false;
  std::int16_t bufferLength = kDefaultBufferLength;
  std::unique_ptr<std::uint8_t[]> storage;  ///< the buffer with kScanMargin bytes on each side
  std::uint8_t* buffer = nullptr;  ///< output: bufferLength bytes; input: blockLength bytes, and
                                   ///< kLongestUnreadKept more
  std::uint32_t position = 0;      ///< input: next byte to give; output: bytes held
  Text canonicalName;  ///< of a disk file; a console device keeps the name it was opened by
  std::optional<host::Stream> stream;          ///< the console device's stream
  std::optional<host::FileIdentity> identity;  ///< of a disk file, for the same-file check
};

/// A channel open for input: its buffer is refilled from its file a block at a time.
struct InputChannel final : Channel {
  host::File* file = nullptr;         ///< what it reads
  std::unique_ptr<host::File> owned;  ///< `file`, where the channel closes it; none where lent
  std::size_t blockLength = kInputBlockLength;  ///< the most bytes one refill reads
  std::uint32_t bufferedEnd = 0;           ///< where the buffered bytes end (refilled, kept first)
  bool dataEnded = false;                  ///< set for good at the end of the data
  std::uint64_t fileOffset = 0;            ///< how far into the file reads have come
  bool endOfFileMet = false;               ///< a read met the end of the file
  std::optional<std::uint64_t> readLimit;  ///< the size to read the file to, no further
};

/// A channel open for output: its buffer goes to its one sink when full or closed.
struct OutputChannel final : Channel {
  std::unique_ptr<OutputSink> sink;  ///< a replacement, the file in place, or a device
  bool whole = false;                ///< its writer has written it completely (`markWhole`)
};

/// The open channels of the run, at most one per number.
class ChannelTable {
 public:
  explicit ChannelTable(host::Host& host) : host_(host) {}
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;
  ~ChannelTable();

  /// Opens `path` on `channel`; `bufferLength` -1 is the default. The checks run in a fixed
  /// order and the first that fails ends the run: empty path (52), path rules (64, 68), channel
  /// outside 1..255 (52), channel open (55), buffer length (5), for output the same file open on
  /// another channel (55), then the host's refusal. No memory for the channel's record, its name
  /// or its buffer fails with 7.
  void openChannel(const Text& path, std::int16_t channel, std::int16_t bufferLength, OpenMode mode,
                   const Where& where = Where::current());
  /// The checks of `openChannel` that come before the host is asked, in its order, for an opener
  /// that opens the file itself: what the open is to reach.
  CheckedOpen checkOpen(const Text& path, std::int16_t channel, std::int16_t bufferLength,
                        OpenMode mode, const Where& where = Where::current());
  /// Opens input channel `channel` on `file`, open for reading on the disk file that
  /// `checkOpen` checked, which the channel's close closes: it is read up to `readLimit` bytes
  /// when there is one (bytes the file gains meanwhile are not read), and a hole is passed over,
  /// not read; a device or a pipe is read as one, as `openChannel` reads it. No memory fails
  /// with 7, `file` closed.
  void openInputOn(const CheckedOpen& checked, std::int16_t channel,
                   std::unique_ptr<host::File> file, std::optional<std::uint64_t> readLimit,
                   const Where& where = Where::current());
  /// Opens input channel `channel` on `file` as the other `openInputOn` does, `file` lent: the
  /// channel's close leaves it open, as does a failure.
  void openInputOn(const CheckedOpen& checked, std::int16_t channel, host::File& file,
                   std::optional<std::uint64_t> readLimit, const Where& where = Where::current());
  /// Flushes an output channel and closes it. A channel that is not open is ignored. When the
  /// flush or the host's close fails, the channel is released first, then the failure raised.
  void closeChannel(std::int16_t channel, const Where& where = Where::current());
  /// Closes every open channel in number order, each as `closeChannel`; the first failure is
  /// raised with the channels after it still open.
  void closeAllChannels(const Where& where = Where::current());

  /// Closes every open channel in number order as `closeAllChannels` does, except an output
  /// channel to a disk file that was not marked whole: that one is
  /// discarded, and its file keeps what it held. The failure exit's close.
  void closeWholeChannels(const Where& where = Where::current());
  /// Marks an output channel whole: everything its file is to hold has been written to it.
  void markWhole(std::int16_t channel);

  /// The channel to read from: 52 when not open or out of range, 62 when open for output.
  InputChannel& channelForReading(std::int16_t channel, const Where& where = Where::current()) {
    Channel* open = find(channel);
    if (!open) raiseRunFailure(Failure::BadFileNameOrNumber, where);
    if (open->mode == OpenMode::Output) raiseRunFailure(Failure::InputPastEndOfFile, where);
    return static_cast<InputChannel&>(*open);
  }
  /// The channel to write to: 52 when not open or out of range, 54 when open for input.
  OutputChannel& channelForWriting(std::int16_t channel, const Where& where = Where::current());
  /// The channel of an end-of-file test: 52 when not open, 54 when open for output.
  InputChannel& channelForEndTest(std::int16_t channel, const Where& where = Where::current()) {
    Channel* open = find(channel);
    if (!open) raiseRunFailure(Failure::BadFileNameOrNumber, where);
    if (open->mode == OpenMode::Output) raiseRunFailure(Failure::BadFileMode, where);
    return static_cast<InputChannel&>(*open);
  }

  /// The next byte of an input channel, or kEndOfData. A 0x1A on a disk file is the end of
  /// the data: it is not consumed, and nothing after it is delivered.
  int readByte(InputChannel& channel, const Where& where) {
    const int byte = peekByte(channel, where);
    if (byte != kEndOfData) ++channel.position;
    return byte;
  }
  /// What `readByte` would give, without taking the byte; meeting the end sets it for good.
  int peekByte(InputChannel& channel, const Where& where) {
    if (channel.dataEnded) return kEndOfData;
    if (channel.position == channel.bufferedEnd && !refill(channel, where)) return kEndOfData;
    const std::uint8_t byte = channel.buffer[channel.position];
    if (byte == 0x1A && !channel.isDevice) {
      channel.dataEnded = true;
      return kEndOfData;
    }
    return byte;
  }
  /// Steps back over the byte the last `readByte` gave.
  static void unreadByte(InputChannel& channel) { --channel.position; }

  /// The bytes of an input channel's buffer that no read has taken yet, for a reader that scans
  /// them in place instead of taking them one at a time: empty once the data has ended, and when
  /// the buffer is used up (the next `readByte` refills it). A 0x1A among them still ends the data
  /// of a disk file, so a scanner takes only bytes it knows, and 0x1A is never one of them.
  /// kScanMargin bytes before and after them are readable.
  static std::span<const std::uint8_t> bufferedBytes(const InputChannel& channel) {
    if (channel.dataEnded) return {};
    return {channel.buffer + channel.position,
            static_cast<std::size_t>(channel.bufferedEnd - channel.position)};
  }
  /// Takes the first `count` bytes that `bufferedBytes` gave, none of them a 0x1A, as that many
  /// calls of `readByte` would. No `unreadByte` may follow.
  static void takeBufferedBytes(InputChannel& channel, std::size_t count) {
    channel.position = static_cast<std::uint32_t>(channel.position + count);
  }

  /// Refills an input channel whose unread bytes are fewer than kLongestUnreadKept, keeping them
  /// ahead of the new ones, so that a scanner sees a line a refill would cut whole: one host read
  /// of up to the channel's block, as the refill `readByte` makes. False, reading nothing, when
  /// more bytes are unread, the data has ended or a 0x1A among them ends it; false too when the
  /// read brings none (the unread bytes are then the last, and no read follows).
  bool refillKeepingUnread(InputChannel& channel, const Where& where);

  /// Adds a byte to an output channel's buffer, flushing a full buffer first. A device drops 0x1A.
  void writeByte(OutputChannel& channel, std::uint8_t byte, const Where& where) {
    if (channel.isDevice && byte == 0x1A) return;
    if (channel.position == static_cast<std::uint32_t>(channel.bufferLength)) {
      flushChannel(channel, where);
    }
    channel.buffer[channel.position++] = byte;
  }
  /// Hands the buffered bytes to the file. On failure the channel is released and the run ends.
  void flushChannel(OutputChannel& channel, const Where& where);

  /// The key of the disk file `path` names, for comparing files before they are opened; nothing
  /// for a device, or for a path that its open would refuse for its name.
  std::optional<FileKey> fileKeyOf(const Text& path);

  /// The channel open on `number`, or null.
  Channel* find(std::int16_t number) {
    if (number < 1 || number > 255) return nullptr;
    return channels_[static_cast<std::size_t>(number)].get();
  }
  /// The numbers of the open channels, ascending.
  std::vector<int> openNumbers() const;

 private:
  /// `openChannel`, with no memory raised as std::bad_alloc.
  void openAndMake(const Text& path, std::int16_t channel, std::int16_t bufferLength, OpenMode mode,
                   const Where& where);
  /// `checkOpen`, with no memory raised as std::bad_alloc.
  CheckedOpen checkAndName(const Text& path, std::int16_t channel, std::int16_t bufferLength,
                           OpenMode mode, const Where& where);
  /// A new channel record of `number` open in `mode` (an InputChannel or an OutputChannel), not
  /// yet in the table.
  static std::unique_ptr<Channel> newChannel(std::int16_t number, OpenMode mode,
                                             std::int16_t bufferLength);
  /// Gives `channel` its buffer (for input on a disk file read to a set size, no larger than that
  /// size) and puts it in the table; with no memory for the buffer, lets go of what it holds and
  /// fails with 7.
  void install(std::unique_ptr<Channel> channel, const Where& where);
  /// The canonical name of file path `path` in the current directory; a current directory that
  /// cannot be named fails as its refusal maps for an open in `mode`.
  Text canonicalName(const Text& path, OpenMode mode, const Where& where);
  bool refill(InputChannel& channel, const Where& where);
  /// Reads up to `blockLength` bytes after the first `kept` of the buffer; false at the end of
  /// the file, which it marks.
  bool readAfter(InputChannel& channel, std::size_t kept, const Where& where);
  [[noreturn]] void failTransfer(Channel& channel, host::Refusal refusal, const Where& where);
  /// Opens the file or the device of an input channel.
  void openInput(InputChannel& channel, const Where& where);
  /// Opens the file or the device of an output channel and gives it its sink.
  void openOutput(OutputChannel& channel, const Where& where);
  /// Gives an output channel on the disk file `target` (open for writing) its sink: a replacement
  /// of it, else, where the directory takes no new file, the file itself written in place; another
  /// refusal ends the run.
  void replaceOrWriteInPlace(OutputChannel& channel, std::unique_ptr<host::File> target,
                             const Where& where);
  /// Passes over the hole a channel read to a set size is in, if any.
  void skipHole(InputChannel& channel, const Where& where);
  /// Opens input channel `channel` on `file` (`owned` where the channel owns it): see
  /// `openInputOn`.
  void openInputWith(const CheckedOpen& checked, std::int16_t channel, host::File& file,
                     std::unique_ptr<host::File> owned, std::optional<std::uint64_t> readLimit,
                     const Where& where);
  void release(std::uint8_t number);

  host::Host& host_;
  std::array<std::unique_ptr<Channel>, 256> channels_{};
};

}  // namespace molven
