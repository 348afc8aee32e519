/*
 * Drives a ChannelTable against an in-memory FakeHost and checks the failure numbers, the bytes
 * and the open handles that result. Each test puts contents into the host's files, devices or
 * standard input, opens channels by path and number, moves bytes through them, then looks at the
 * host's state. Host errors come from the `fault` hook, which is asked before an operation and
 * answers with a refusal or None. failureOf turns a failing call into its number, with 0 for a
 * call that succeeds. Output reaches its target only when the channel is closed, so tests of
 * written files close first and look afterwards.
 */
#include "textfiles/channels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/channel_bytes.h"
#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using host::Refusal;
using testing::failureOf;
using testing::FakeHost;
using testing::Operation;

// Every test gets a fresh host and table, so no channel number or file carries over from one test
// to another.
class ChannelsTest : public ::testing::Test {
 protected:
  // Writes `bytes` to an output channel and closes it.
  void writeAll(const Text& path, std::string_view bytes, std::int16_t bufferLength = -1) {
    // Channel 3 is fixed, so a test that calls this must not hold 3 open: the open would fail with
    // 55. A `bufferLength` of -1 asks for the default.
    channels.openChannel(path, 3, bufferLength, OpenMode::Output);
    OutputChannel& channel = channels.channelForWriting(3);
    // The cast goes through std::uint8_t because char may be signed, and a byte above 0x7F would
    // otherwise reach the channel as a negative value.
    for (char c : bytes)
      channels.writeByte(channel, static_cast<std::uint8_t>(c), Where::current());
    // The close is part of the write: it sends what is still buffered and puts the new contents in
    // place. Its failure passes to the caller, which is how the tests of refused writes see it.
    channels.closeChannel(3);
  }
  // Every byte of an input channel up to the end of its data.
  Text readAll(std::int16_t number) { return testing::bytesLeft(channels, number); }

  // Declared before `channels`, which is built on it. Members are destroyed in reverse order, so
  // the host still exists while the table lets go of its open channels.
  FakeHost host;
  ChannelTable channels{host};
};

// Most rows break several rules at once, and the number expected tells which check comes first.
// "a*b" on channel 0 with length 0 is wrong in path, number and length, and must give 64, the
// path's failure. Moving a check in openChannel changes the number a caller sees.
TEST_F(ChannelsTest, OpenChecksRunInOrder) {
  host.files["/board/open.txt"] = "x";
  // Stays open through the whole loop. It makes channel 2 a taken number and open.txt a file
  // already open for output, which the rows expecting 55 rely on.
  channels.openChannel("open.txt", 2, -1, OpenMode::Output);
  struct Case {
    const char* path;
    std::int16_t channel;
    std::int16_t bufferLength;
    OpenMode mode;
    int failure;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"", 0, 0, OpenMode::Input, 52},            // empty path before everything
      {"a*b", 0, 0, OpenMode::Input, 64},         // path rules before the channel number
      {"C:\\x", 0, 0, OpenMode::Input, 68},       // a drive this host does not have
      {"LPT1:", 1, -1, OpenMode::Output, 68},     // a device that does not exist here
      {"new.txt", 0, -1, OpenMode::Input, 52},    // channel number range
      {"new.txt", 256, -1, OpenMode::Input, 52},
      {"new.txt", 2, 0, OpenMode::Input, 55},     // channel already open, before the buffer length
      {"new.txt", 1, 0, OpenMode::Input, 5},      // buffer length
      {"new.txt", 1, -2, OpenMode::Input, 5},
      {"open.txt", 1, -1, OpenMode::Output, 55},  // the same file open for output elsewhere
      {"./sub/../open.txt", 1, -1, OpenMode::Output, 55},
      {"new.txt", 1, -1, OpenMode::Input, 53},    // only now the host: the file does not exist
  };
  // clang-format on
  for (const Case& c : cases) {
    // "./sub/../open.txt" must be recognised as /board/open.txt, so files are compared by their
    // resolved names and not by the text given.
    EXPECT_EQ(failureOf([&] { channels.openChannel(c.path, c.channel, c.bufferLength, c.mode); }),
              c.failure)
        << c.path << " on " << c.channel;
    EXPECT_EQ(channels.openNumbers(), std::vector<int>{2}) << "a failed open leaves no channel";
  }
  // A file open for output may be opened for input too.
  EXPECT_EQ(failureOf([&] { channels.openChannel("open.txt", 1, -1, OpenMode::Input); }), 0);
}

// The same refusal may give different numbers by mode: NoFreeHandle and Other are 53 for input but
// 67 for output. A change to the mapping has to keep both columns apart.
TEST_F(ChannelsTest, HostRefusalsOfAnOpenMapToTheirFailures) {
  struct Case {
    Operation operation;
    Refusal refusal;
    OpenMode mode;
    int failure;
    // Rows that leave this out start with an existing f.txt. The difference matters for
    // CreateReplacement with AccessDenied: with no file to fall back on it fails with 75, while an
    // existing file is written in place instead.
    bool creating = false;  ///< the file does not exist
  };
  const std::vector<Case> cases = {
      {Operation::OpenRead, Refusal::NotFound, OpenMode::Input, 53},
      {Operation::OpenRead, Refusal::PathNotFound, OpenMode::Input, 76},
      {Operation::OpenRead, Refusal::AccessDenied, OpenMode::Input, 75},
      {Operation::OpenRead, Refusal::SharingViolation, OpenMode::Input, 70},
      {Operation::OpenRead, Refusal::WriteProtected, OpenMode::Input, 70},
      {Operation::OpenRead, Refusal::NoFreeHandle, OpenMode::Input, 53},
      {Operation::OpenRead, Refusal::DeviceError, OpenMode::Input, 57},
      {Operation::OpenRead, Refusal::DeviceUnavailable, OpenMode::Input, 68},
      {Operation::OpenRead, Refusal::Other, OpenMode::Input, 53},
      {Operation::OpenWrite, Refusal::PathNotFound, OpenMode::Output, 76},
      {Operation::OpenWrite, Refusal::AccessDenied, OpenMode::Output, 75},
      {Operation::OpenWrite, Refusal::WriteProtected, OpenMode::Output, 70},
      {Operation::OpenWrite, Refusal::NoFreeHandle, OpenMode::Output, 67},
      {Operation::OpenWrite, Refusal::Other, OpenMode::Output, 67},
      // A file that does not exist yet: its replacement is the whole of its making.
      {Operation::CreateReplacement, Refusal::DirectoryFull, OpenMode::Output, 67, true},
      {Operation::CreateReplacement, Refusal::NotFound, OpenMode::Output, 53, true},
      {Operation::CreateReplacement, Refusal::AccessDenied, OpenMode::Output, 75, true},
      {Operation::CreateReplacement, Refusal::Other, OpenMode::Output, 67, true},
      {Operation::CreateReplacement, Refusal::DiskFull, OpenMode::Output, 67},
      {Operation::CreateReplacement, Refusal::NoFreeHandle, OpenMode::Output, 67},
      {Operation::CreateReplacement, Refusal::DeviceError, OpenMode::Output, 57},
      // A path that steps into another user's file: refused, never written in place.
      {Operation::OpenRead, Refusal::Unsafe, OpenMode::Input, 75},
      {Operation::OpenWrite, Refusal::Unsafe, OpenMode::Output, 75},
      {Operation::CreateReplacement, Refusal::Unsafe, OpenMode::Output, 75},
      // A current directory that was removed or cannot be named: no file is looked for.
      {Operation::CurrentDirectory, Refusal::PathNotFound, OpenMode::Input, 76},
      {Operation::CurrentDirectory, Refusal::PathNotFound, OpenMode::Output, 76},
      {Operation::CurrentDirectory, Refusal::AccessDenied, OpenMode::Input, 75},
  };
  for (const Case& c : cases) {
    const bool creating = c.creating;
    // Cleared for each row, so a file left by one row can't turn a creating row into a replacing
    // one.
    host.files.clear();
    if (!creating) host.files["/board/f.txt"] = "old";
    // Refuses one operation and lets the others through, so the failure can come only from the
    // step the row names.
    host.fault = [&](Operation operation, const std::string&) {
      return operation == c.operation ? c.refusal : Refusal::None;
    };
    EXPECT_EQ(failureOf([&] { channels.openChannel("f.txt", 1, -1, c.mode); }), c.failure)
        << static_cast<int>(c.operation) << " refusal " << static_cast<int>(c.refusal);
    // A failed open must leave nothing behind: no channel number taken, no handle open, and an
    // existing file with its old contents. Channel 1 is used by every row, so a leaked number
    // would also break the next one.
    EXPECT_TRUE(channels.openNumbers().empty());
    EXPECT_EQ(host.openHandles(), 0u);
    if (!creating) {
      EXPECT_EQ(host.files["/board/f.txt"], "old");
    }
  }
}

// Follows one output from open to close over a longer old file: nine old bytes, three new ones. If
// the new bytes were laid over the old without cutting, six old bytes would remain at the end.
TEST_F(ChannelsTest, OutputIsCreatedWhenMissingAndReplacesTheTargetOnlyAtClose) {
  host.files["/board/count.txt"] = "1\r\n1\r\n1\r\n";
  channels.openChannel("count.txt", 3, -1, OpenMode::Output);
  OutputChannel& channel = channels.channelForWriting(3);
  for (char c : std::string_view("3\r\n")) {
    channels.writeByte(channel, static_cast<std::uint8_t>(c), Where::current());
  }
  // The flush hands the bytes to the host but not to the target, so a reader of count.txt still
  // sees the old contents.
  channels.flushChannel(channel, Where::current());
  EXPECT_EQ(host.files["/board/count.txt"], "1\r\n1\r\n1\r\n") << "old contents until the close";
  channels.closeChannel(3);
  EXPECT_EQ(host.files["/board/count.txt"], "3\r\n") << "the longer old contents are gone";
  EXPECT_EQ(host.files.size(), 1u) << "no replacement file is left";

  // No byte is written, so the close alone has to make the file.
  writeAll("empty.txt", "");
  EXPECT_EQ(host.files.at("/board/empty.txt"), "") << "an output closed unwritten is empty";
}

// At a terminal the screen shows each byte as its code page 437 glyph, CR and LF as line ends, so
// a bulletin sends the terminal no control byte.
TEST_F(ChannelsTest, AtATerminalTheScreenShowsGlyphs) {
  host.stdoutTerminal = true;
  // 0x01 becomes U+263A and 0x7F becomes U+2302, each sent as three bytes of UTF-8, while CR and
  // LF pass unchanged.
  writeAll("SCRN:", "\x01 ok\x7F\r\n");
  EXPECT_EQ(host.console, "\xE2\x98\xBA ok\xE2\x8C\x82\r\n");
}

// Device names match in any letter case, and text after the colon, as in "cons:x", doesn't stop
// the match. SCRN: and CONS: both write to the one console, so their output appears in the order
// written.
TEST_F(ChannelsTest, TheConsoleDevicesAreTheStandardStreams) {
  writeAll("SCRN:", "to the screen\x1A\r\n");
  writeAll("cons:x", "to the console\r\n");
  EXPECT_EQ(host.console, "to the screen\r\nto the console\r\n") << "a device drops 0x1A";
  EXPECT_TRUE(host.files.empty()) << "no file is made for a device";

  host.standardInput = "typed\x1A ahead";
  channels.openChannel("Kybd:", 2, -1, OpenMode::Input);
  EXPECT_EQ(readAll(2), "typed\x1A ahead") << "0x1A does not end a device's data";
  channels.closeChannel(2);

  // A standard stream that can't be opened gives the same numbers as a file in the same mode: 53
  // for input and 67 for output.
  host.fault = [](Operation operation, const std::string&) {
    return operation == Operation::OpenStream ? Refusal::NoFreeHandle : Refusal::None;
  };
  EXPECT_EQ(failureOf([&] { channels.openChannel("KYBD:", 2, -1, OpenMode::Input); }), 53);
  EXPECT_EQ(failureOf([&] { channels.openChannel("SCRN:", 2, -1, OpenMode::Output); }), 67);
  EXPECT_TRUE(channels.openNumbers().empty());
}

TEST_F(ChannelsTest, BytesGoToTheHostOneFullBufferAtATime) {
  // 600 bytes through a 255-byte buffer make two full writes and a last one of 90, which the close
  // sends.
  writeAll("bulletin.txt", std::string(600, 'x'), 255);
  EXPECT_EQ(host.writes, (std::vector<std::size_t>{255, 255, 90}));
  EXPECT_EQ(host.files["/board/bulletin.txt"], std::string(600, 'x'));
}

TEST_F(ChannelsTest, AFailedFlushLeavesTheTargetAsItWas) {
  host.files["/board/count.txt"] = "41\r\n";
  host.fault = [](Operation operation, const std::string&) {
    return operation == Operation::Write ? Refusal::DiskFull : Refusal::None;
  };
  // The host keeps one byte before it refuses, as a full disk may. That byte must not show up in
  // count.txt.
  host.bytesStoredOnRefusal = 1;
  EXPECT_EQ(failureOf([&] { writeAll("count.txt", "42\r\n"); }), 61);
  // Comparing the whole map checks two things at once: the target is unchanged and no replacement
  // file is left beside it.
  EXPECT_EQ(host.files, (std::map<std::string, std::string>{{"/board/count.txt", "41\r\n"}}));
  EXPECT_TRUE(channels.openNumbers().empty()) << "the failing channel is released";
  EXPECT_EQ(host.openHandles(), 0u);

  // Here the bytes are written without error and the last step, putting the replacement in place,
  // is refused. The result must be the same as for a failed write: old contents and nothing else.
  host.fault = [](Operation operation, const std::string&) {
    return operation == Operation::Commit ? Refusal::DeviceError : Refusal::None;
  };
  EXPECT_EQ(failureOf([&] { writeAll("count.txt", "42\r\n"); }), 57);
  EXPECT_EQ(host.files, (std::map<std::string, std::string>{{"/board/count.txt", "41\r\n"}}));
}

// Covers failures after a successful open. The numbers differ from those of an open: Other gives
// 75 on a write, but 67 when opening for output.
TEST_F(ChannelsTest, RefusedTransfersMapToTheirFailures) {
  struct Case {
    Operation operation;
    Refusal refusal;
    int failure;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {Operation::Read, Refusal::SharingViolation, 70}, {Operation::Read, Refusal::AccessDenied, 75},
      {Operation::Read, Refusal::DeviceError, 57},      {Operation::Write, Refusal::DiskFull, 61},
      {Operation::Write, Refusal::WriteProtected, 70},  {Operation::Write, Refusal::Other, 75},
      {Operation::Commit, Refusal::DiskFull, 61},
  };
  // clang-format on
  for (const Case& c : cases) {
    host.files = {{"/board/f.txt", "1\r\n"}};
    host.fault = [&](Operation operation, const std::string&) {
      return operation == c.operation ? c.refusal : Refusal::None;
    };
    // Only Read needs an input channel. Write and Commit are both reached through writeAll, the
    // latter at its close.
    const bool reading = c.operation == Operation::Read;
    EXPECT_EQ(failureOf([&] {
                if (reading) {
                  channels.openChannel("f.txt", 1, -1, OpenMode::Input);
                  readAll(1);
                } else {
                  writeAll("f.txt", "2\r\n");
                }
              }),
              c.failure)
        << static_cast<int>(c.operation);
    // Nothing here closes a channel after the failure, so the table itself must release it.
    // Otherwise the next reading row would find channel 1 taken and get 55.
    EXPECT_TRUE(channels.openNumbers().empty());
    EXPECT_EQ(host.files, (std::map<std::string, std::string>{{"/board/f.txt", "1\r\n"}}));
  }
}

TEST_F(ChannelsTest, ADirectoryThatRefusesANewFileIsWrittenInPlace) {
  host.files["/board/count.txt"] = "1\r\n1\r\n";
  host.fault = [](Operation operation, const std::string&) {
    return operation == Operation::CreateReplacement ? Refusal::AccessDenied : Refusal::None;
  };
  // The open succeeds although no replacement can be made, because count.txt exists and can be
  // written directly. In this mode the old contents are lost at the first flush, not kept until
  // the close.
  channels.openChannel("count.txt", 3, -1, OpenMode::Output);
  EXPECT_EQ(host.files["/board/count.txt"], "1\r\n1\r\n") << "old contents until the first flush";
  // The close flushes even with nothing written, so the file ends up empty, just as an unwritten
  // output does when it goes through a replacement.
  channels.closeChannel(3);
  EXPECT_EQ(host.files["/board/count.txt"], "") << "cut at the first flush";
}

TEST_F(ChannelsTest, EndOfDataIsTheEndOfTheFileOrA1AByteOnADiskFile) {
  // The literal is split because "\x1A34" would be read as one long hex escape. The five bytes are
  // 1, 2, 0x1A, 3 and 4.
  host.files["/board/f.txt"] = std::string(
      "12\x1A"
      "34",
      5);
  host.devices["/board/dev"] = std::string(
      "12\x1A"
      "34",
      5);
  channels.openChannel("f.txt", 1, -1, OpenMode::Input);
  channels.openChannel("dev", 2, -1, OpenMode::Input);
  EXPECT_EQ(readAll(1), "12");
  EXPECT_EQ(readAll(2), std::string("12\x1A"
                                    "34",
                                    5))
      << "on a device 0x1A is a byte";
  // The end is lasting: another read gives kEndOfData again and doesn't step over the 0x1A to the
  // "34" behind it.
  EXPECT_EQ(channels.readByte(channels.channelForReading(1), Where::current()), kEndOfData);
}

// What one refill brings: a block of kInputBlockLength from a disk file opened with the default
// buffer length, the buffer length its opener gave, no more than the size it is read to, and one
// byte from a device.
TEST_F(ChannelsTest, ARefillReadsABlockOfADiskFileAndAByteOfADevice) {
  // Three blocks, so the unlimited rows need several refills and the first one can't be cut short
  // by the end of the file.
  const std::string bytes(3 * kInputBlockLength, '1');
  host.files["/board/c.cnt"] = bytes;
  host.devices["/board/dev"] = bytes;
  struct Case {
    const char* what;
    const char* path;
    std::int16_t bufferLength;
    std::optional<std::uint64_t> readLimit;
    std::size_t refilled;
  };
  for (const Case& c : {Case{"the default", "c.cnt", -1, std::nullopt, kInputBlockLength},
                        Case{"a length given", "c.cnt", 300, std::nullopt, 300},
                        Case{"a set size", "c.cnt", -1, 100, 100},
                        Case{"past a block", "c.cnt", -1, kInputBlockLength + 1, kInputBlockLength},
                        Case{"a device", "dev", -1, std::nullopt, 1}}) {
    SCOPED_TRACE(c.what);
    // Opens in three steps instead of through openChannel, since only openInputOn takes a read
    // limit. The host is given the resolved name from the check, not the path of the row.
    const CheckedOpen checked = channels.checkOpen(c.path, 1, c.bufferLength, OpenMode::Input);
    std::unique_ptr<host::File> file;
    ASSERT_EQ(host.open(checked.name, host::OpenMode::Read, file), Refusal::None);
    // The channel takes over the file here, so closing the channel closes it too.
    channels.openInputOn(checked, 1, std::move(file), c.readLimit);
    InputChannel& channel = channels.channelForReading(1);
    // Peeking fills the buffer without taking a byte, so the buffered count right after it is
    // exactly what one refill brought. For a limit of kInputBlockLength + 1 that is one block, and
    // the last byte comes with a later refill.
    EXPECT_EQ(channels.peekByte(channel, Where::current()), '1');
    EXPECT_EQ(ChannelTable::bufferedBytes(channel).size(), c.refilled);
    const std::uint64_t size = c.readLimit.value_or(bytes.size());
    EXPECT_EQ(readAll(1).size(), size) << "every byte once, none past the size";
    channels.closeChannel(1);
  }
}

// A refill that keeps a cut line: the unread bytes go ahead of the next read's, which is one read
// of a buffer's length; none when enough bytes are unread, when a 0x1A ends the data among them,
// or after the end of the file.
TEST_F(ChannelsTest, ARefillKeepsTheUnreadBytesAheadOfTheNextOnes) {
  host.files["/board/c.cnt"] = "12\r\n34\r\n5678";
  host.files["/board/e.cnt"] = std::string(
      "1\r\n\x1A"
      "2\r\n",
      7);
  int reads = 0;
  // The hook never refuses; it is used to count the reads that reach the host.
  host.fault = [&](Operation operation, const std::string&) {
    reads += operation == Operation::Read;
    return Refusal::None;
  };
  // With length 4 the twelve bytes arrive as "12\r\n", "34\r\n" and "5678", so the first line
  // break can be split between taken and unread bytes.
  channels.openChannel("c.cnt", 1, 4, OpenMode::Input);
  InputChannel& counter = channels.channelForReading(1);
  EXPECT_EQ(channels.peekByte(counter, Where::current()), '1');  // the first read brings "12\r\n"
  // Takes "12\r" and leaves "\n" unread. The next refill must put "34\r\n" behind it, giving five
  // buffered bytes, more than the buffer length the channel was opened with.
  ChannelTable::takeBufferedBytes(counter, 3);
  EXPECT_TRUE(channels.refillKeepingUnread(counter, Where::current()));
  const auto bytes = ChannelTable::bufferedBytes(counter);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\n34\r\n");
  EXPECT_EQ(reads, 2);
  EXPECT_TRUE(channels.refillKeepingUnread(counter, Where::current())) << "the rest: \"5678\"";
  EXPECT_FALSE(channels.refillKeepingUnread(counter, Where::current())) << "the file ends";
  EXPECT_EQ(readAll(1), "\n34\r\n5678") << "every byte once, in order";
  // Taken after the data has run out, so the comparison below shows that a known end of file is
  // remembered and the host isn't asked again.
  const int readsToTheEnd = reads;
  EXPECT_FALSE(channels.refillKeepingUnread(counter, Where::current()));
  EXPECT_EQ(reads, readsToTheEnd) << "no read after the end";

  channels.openChannel("e.cnt", 2, 4, OpenMode::Input);
  InputChannel& ended = channels.channelForReading(2);
  EXPECT_EQ(channels.peekByte(ended, Where::current()), '1');
  // The first read brought "1\r\n" and 0x1A. Taking three bytes leaves just the 0x1A, so the data
  // has ended although the file holds three more bytes.
  ChannelTable::takeBufferedBytes(ended, 3);
  const int readsBefore = reads;
  EXPECT_FALSE(channels.refillKeepingUnread(ended, Where::current()));
  EXPECT_EQ(reads, readsBefore) << "nothing is read past a 0x1A";
  EXPECT_EQ(readAll(2), "");
  host.fault = {};  // the channels close after `reads` is gone
}

// A channel on a file its opener keeps reads no byte past its limit, and its close, like the
// failure exit's, leaves the file open for the opener.
TEST_F(ChannelsTest, AChannelOnAKeptFileReadsToItsLimitAndLeavesTheFileOpen) {
  // Both ways of closing are run, since each has to tell a borrowed file from one the channel
  // owns.
  for (const bool failureExit : {false, true}) {
    host.files["/board/c.cnt"] = "12\r\n34\r\n";
    std::unique_ptr<host::File> file;
    std::unique_ptr<host::Directory> directory;
    ASSERT_EQ(host.open("/board/c.cnt", host::OpenMode::ReadWrite, file, &directory),
              Refusal::None);
    const CheckedOpen checked = channels.checkOpen("c.cnt", 1, -1, OpenMode::Input);
    EXPECT_EQ(checked.name, "/board/c.cnt");
    // Passes the file by reference, not by unique_ptr, so the channel only borrows it and `file`
    // must outlive the channel. The limit of 4 covers "12\r\n".
    channels.openInputOn(checked, 1, *file, 4);
    host.files["/board/c.cnt"] += "5\r\n";  // gained after the limit was taken
    EXPECT_EQ(readAll(1), "12\r\n");
    if (failureExit) {
      channels.closeWholeChannels();
    } else {
      channels.closeChannel(1);
    }
    EXPECT_EQ(host.openHandles(), 1u) << "the opener's file is still open";
    // Locals are destroyed in reverse order, so without this the directory would go before the
    // file that was opened with it.
    file.reset();
  }
}

TEST_F(ChannelsTest, ClosingAChannelThatIsNotOpenDoesNothing) {
  // 0, 256 and -1 aren't valid channel numbers, yet closing them is no failure, unlike opening 0
  // or 256, which gives 52.
  for (std::int16_t number : std::initializer_list<std::int16_t>{0, 1, 255, 256, -1}) {
    EXPECT_EQ(failureOf([&] { channels.closeChannel(number); }), 0);
  }
}

TEST_F(ChannelsTest, LookupsCheckTheMode) {
  host.files["/board/in.txt"] = "";
  channels.openChannel("in.txt", 1, -1, OpenMode::Input);
  channels.openChannel("out.txt", 2, -1, OpenMode::Output);
  // The number depends on the lookup as well as the mode: reading from an output channel gives 62,
  // while writing to an input channel or testing an output channel for its end gives 54. A number
  // with no open channel gives 52.
  EXPECT_EQ(failureOf([&] { channels.channelForReading(2); }), 62);
  EXPECT_EQ(failureOf([&] { channels.channelForWriting(1); }), 54);
  EXPECT_EQ(failureOf([&] { channels.channelForEndTest(2); }), 54);
  EXPECT_EQ(failureOf([&] { channels.channelForReading(3); }), 52);
  EXPECT_EQ(failureOf([&] { channels.channelForEndTest(0); }), 52);
}

}  // namespace
}  // namespace molven
