/*
 * Runs statements made of text and number items through a LineWriter and compares the bytes that
 * reach a file channel or the console of a fake host. Tests write a run of statements as a list of
 * steps, which runSteps turns into calls on the writer. Channel cases read their file after the
 * channel is closed, as a disk file's bytes wait in a buffer until then. Console cases each get a
 * host and writer of their own, because the cursor column decides where the next item goes.
 */
#include "textfiles/line_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using testing::failureOf;
using testing::FakeHost;

// One step of a sequence of statements.
struct Item {
  std::variant<Text, Count> value;
  ItemEnding ending;
};
// A statement to a channel; items without one go to a console statement.
struct Select {
  std::int16_t channel;
};
// Puts the statement in progress into record form, opening a console statement if there is none.
// The form ends with the statement, so a later number has its spaces again.
struct RecordForm {};
using Step = std::variant<Item, Select, RecordForm>;

Item text(Text bytes, ItemEnding ending) { return {std::move(bytes), ending}; }
Item number(Count value, ItemEnding ending) { return {value, ending}; }

constexpr ItemEnding kNone = ItemEnding::None;
constexpr ItemEnding kZone = ItemEnding::NextZone;
constexpr ItemEnding kLine = ItemEnding::LineEnd;

// Runs the steps on `writer`.
void runSteps(LineWriter& writer, const std::vector<Step>& steps) {
  // Empty between statements; an item that finds it empty opens a console statement.
  std::optional<Statement> statement;
  for (const Step& step : steps) {
    if (const Select* select = std::get_if<Select>(&step)) {
      statement.emplace(writer.channel(select->channel));
      continue;
    }
    if (!statement) statement.emplace(writer.console());
    if (const Item* item = std::get_if<Item>(&step)) {
      if (const Text* bytes = std::get_if<Text>(&item->value)) {
        statement->text(*bytes, item->ending);
      } else {
        statement->number(std::get<Count>(item->value), item->ending);
      }
      // A line end closes the statement, so the next item goes to the console unless a Select
      // comes first.
      if (item->ending == ItemEnding::LineEnd) statement.reset();
    } else {
      // Select was dealt with above, so the step left here is a RecordForm.
      statement->inRecordForm();
    }
  }
}

class LineWriterTest : public ::testing::Test {
 protected:
  // The writer, made on first use so that a test can set up the terminal first.
  LineWriter& writer() {
    if (!writer_) writer_ = std::make_unique<LineWriter>(channels, host);
    return *writer_;
  }
  void run(const std::vector<Step>& steps) { runSteps(writer(), steps); }
  // The bytes of out.txt after the steps run with it open on channel 3.
  Text fileAfter(const std::vector<Step>& steps) {
    channels.openChannel("out.txt", 3, -1, OpenMode::Output);
    run(steps);
    // Must come before the file is read: the last bytes may still be in the channel's buffer.
    channels.closeChannel(3);
    return host.files["/board/out.txt"];
  }

  FakeHost host;
  // Built from host, so host has to be declared above it. The writer, declared last, is destroyed
  // first, while the channels and host it was given still exist.
  ChannelTable channels{host};

 private:
  std::unique_ptr<LineWriter> writer_;
};

// A channel has no width: 79 bytes and " 42 " stay on one line of 83. Record form drops the spaces
// around a number and writes 12345678 in full, where the console shows 1.234568E+07.
TEST_F(LineWriterTest, ChannelGetsItemsUnchangedAndCrLfLineEnds) {
  const Text avatar = "\x16\x01\x10\x8E";
  const Text line300(300, 'x');
  // The length is given because the text holds a NUL; without it the text would stop after "c".
  const Text controls("a\rb\nc\0d", 7);
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Text file;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"empty line", {Select{3}, text("", kLine)}, "\r\n"},
      {"avatar bytes", {Select{3}, text(avatar, kLine)}, avatar + "\r\n"},
      {"CR, LF and NUL pass", {Select{3}, text(controls, kLine)}, controls + "\r\n"},
      {"long line", {Select{3}, text(line300, kLine)}, line300 + "\r\n"},
      {"no fit check", {Select{3}, text(Text(79, 'x'), kNone), number(42, kLine)},
       Text(79, 'x') + " 42 \r\n"},
      {"record form",
       {Select{3}, RecordForm{}, number(3, kLine), Select{3}, RecordForm{}, number(0, kLine),
        Select{3}, RecordForm{}, number(12345678, kLine)},
       "3\r\n0\r\n12345678\r\n"},
      {"form back to display",
       {Select{3}, RecordForm{}, number(3, kLine), Select{3}, number(3, kLine)},
       "3\r\n 3 \r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    host.files.clear();
    EXPECT_EQ(fileAfter(c.steps), c.file) << c.name;
    // The console is not cleared between cases, so a stray byte also fails the cases after it.
    EXPECT_EQ(host.console, "") << c.name;
  }
}

TEST_F(LineWriterTest, StatementEndReturnsToConsole) {
  EXPECT_EQ(fileAfter({Select{3}, text("x", kLine), text("y", kLine), Select{3}, text("z", kLine),
                       text("w", kLine)}),
            "x\r\nz\r\n");
  EXPECT_EQ(host.console, "y\r\nw\r\n");
}

TEST_F(LineWriterTest, AbandonedStatementWritesNothingAndResets) {
  channels.openChannel("out.txt", 3, -1, OpenMode::Output);
  writer().channel(3).inRecordForm();
  writer().abandonStatement();
  // The number comes out as " 3 ", not "3", which shows that the abandoned statement's record form
  // went with its channel.
  writer().console().number(3, kLine);
  channels.closeChannel(3);
  EXPECT_EQ(host.files["/board/out.txt"], "");
  EXPECT_EQ(host.console, " 3 \r\n");
}

// Zones are 14 columns wide, and a zone is used only if it fits whole. Redirected output has 80
// columns: after 55 bytes the next zone is 56 to 70 and fits, after 56 bytes it would be 70 to 84,
// so the line ends instead. Items are fitted likewise: " 1.234568E+07 " is 14 bytes, so it fits
// after 66 but not after 70. On a 40-column terminal 41 bytes wrap to column 1 and " 42 " follows
// directly, while redirected output past its width starts a new line.
TEST_F(LineWriterTest, ConsoleZonesFitAndLineEnds) {
  const Text name14(14, 'n');
  const Text controls("a\rb\nc\0d", 7);
  struct Case {
    const char* name;
    int terminalWidth;  // 0: standard output redirected
    std::vector<Step> steps;
    Text console;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"zone after a name", 0, {text("Reed Tiles", kZone), number(42, kLine)},
       "Reed Tiles" + Text(4, ' ') + " 42 \r\n"},
      {"zone start advances a whole zone", 0, {text(name14, kZone), number(42, kLine)},
       name14 + Text(14, ' ') + " 42 \r\n"},
      {"empty name", 0, {text("", kZone), number(42, kLine)}, Text(14, ' ') + " 42 \r\n"},
      {"last zone that leaves one more", 0, {text(Text(55, 'n'), kZone), number(42, kLine)},
       Text(55, 'n') + " " + " 42 \r\n"},
      {"56 bytes: line end for zone", 0, {text(Text(56, 'n'), kZone), number(42, kLine)},
       Text(56, 'n') + "\r\n 42 \r\n"},
      {"80 bytes: line end for zone", 0, {text(Text(80, 'n'), kZone), number(42, kLine)},
       Text(80, 'n') + "\r\n 42 \r\n"},
      {"number fits to the edge", 0, {text(Text(66, 'x'), kNone), number(12345678, kLine)},
       Text(66, 'x') + " 1.234568E+07 \r\n"},
      {"number at 70 starts a line", 0, {text(Text(70, 'x'), kNone), number(12345678, kLine)},
       Text(70, 'x') + "\r\n 1.234568E+07 \r\n"},
      {"long item at column 0 runs on", 0, {text(Text(100, 'x'), kLine)}, Text(100, 'x') + "\r\n"},
      {"CR and LF become CR LF, NUL dropped", 0, {text(controls, kLine)}, "a\r\nb\r\ncd\r\n"},
      {"LF inside text ends the line", 0,
       {text(Text(40, 'x') + "\n" + Text(66, 'y'), kNone), number(12345678, kLine)},
       Text(40, 'x') + "\r\n" + Text(66, 'y') + " 1.234568E+07 \r\n"},
      {"redirected past the width", 0, {text(Text(81, 'x'), kNone), number(42, kLine)},
       Text(81, 'x') + "\r\n 42 \r\n"},
      {"record form is never fitted", 0,
       {RecordForm{}, text(Text(75, 'x'), kNone), number(12345678, kLine)},
       Text(75, 'x') + "12345678\r\n"},
      {"terminal width for zones", 40, {text(Text(20, 'n'), kZone), number(42, kLine)},
       Text(20, 'n') + "\r\n 42 \r\n"},
      {"terminal zone that fits", 40, {text("Reed Tiles", kZone), number(42, kLine)},
       "Reed Tiles     42 \r\n"},
      {"terminal zone filling the line exactly", 42,
       {text(Text(20, 'n'), kZone), number(42, kLine)},
       Text(20, 'n') + Text(8, ' ') + " 42 \r\n"},
      {"terminal width for fit", 40, {text(Text(37, 'x'), kNone), number(42, kLine)},
       Text(37, 'x') + "\r\n 42 \r\n"},
      {"terminal cursor held at the edge", 40, {text(Text(40, 'x'), kNone), number(42, kLine)},
       Text(40, 'x') + "\r\n 42 \r\n"},
      {"terminal cursor wrapped", 40, {text(Text(41, 'x'), kNone), number(42, kLine)},
       Text(41, 'x') + " 42 \r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    FakeHost screen;
    screen.stdoutTerminal = c.terminalWidth != 0;
    // Set before the writer is made, like the terminal flag.
    screen.width = c.terminalWidth;
    ChannelTable noChannels(screen);
    LineWriter writer(noChannels, screen);
    runSteps(writer, c.steps);
    EXPECT_EQ(screen.console, c.console) << c.name;
  }
}

TEST_F(LineWriterTest, AChannelStatementRefusesWhatIsNotOpenForOutput) {
  host.files["/board/in.txt"] = "1";
  channels.openChannel("in.txt", 2, -1, OpenMode::Input);
  const std::vector<std::pair<std::int16_t, int>> cases = {
      {0, 52}, {256, 52}, {-1, 52}, {5, 52}, {2, 54}};
  for (const auto& [channel, failure] : cases) {
    // Selecting the channel is what fails, before any item is given. Channel 5 is merely not open
    // and fails with 52 like the numbers 0, 256 and -1; channel 2 is open, but for input, hence
    // 54.
    EXPECT_EQ(failureOf([&] { writer().channel(channel); }), failure) << channel;
  }
}

TEST_F(LineWriterTest, DeviceIsFlushedAtStatementEndDiskFileIsNot) {
  host.devices["/board/dev"] = "";
  channels.openChannel("dev", 4, -1, OpenMode::Output);
  channels.openChannel("disk.txt", 3, -1, OpenMode::Output);
  run({Select{4}, text("ab", kLine)});
  EXPECT_EQ(host.devices["/board/dev"], "ab\r\n") << "the last byte too";
  // Counted after the device's statement, so that the comparison below sees only writes caused by
  // the disk file.
  const std::size_t deviceWrites = host.writes.size();
  run({Select{3}, text("ab", kNone), text("c", kLine)});
  EXPECT_EQ(host.writes.size(), deviceWrites) << "a disk file waits for its buffer or its close";
}

TEST_F(LineWriterTest, DateText) {
  const std::vector<std::pair<host::Date, Text>> cases = {{{1996, 3, 7}, "03-07-1996"},
                                                          {{2005, 12, 31}, "12-31-2005"}};
  for (const auto& [date, expected] : cases) {
    // The same writer serves both dates, so dateText has to ask the host on each call.
    host.date = date;
    EXPECT_EQ(writer().dateText(), expected);
  }
}

}  // namespace
}  // namespace molven
