#pragma once
// Every byte the run writes goes through the one LineWriter, in statements. A statement sends
// items to one target, the console or one output channel, and gives each item an ending; the
// item ending in `LineEnd` ends it, which puts the writer back on the console and the number
// form back to display form. The target is named where the statement is made:
// `writer.channel(3).text(name).number(count, ItemEnding::LineEnd)` writes a line to channel 3,
// `writer.console()...` echoes one on the console.
//
// On a channel a line end is CR LF and nothing is inserted, whatever the line's length. On the
// console the fit rule and 14-column print zones apply to a line of the terminal's width (80 when
// redirected); there a line end is CR LF, a CR or LF inside a text item becomes CR LF and a NUL
// is not written, at a terminal as on redirected standard output. At a terminal every other byte
// shows as its code page 437 glyph (textfiles/code_page_437.h), so a control byte in a name reaches
// the terminal as a visible character; redirected, the bytes go out as they are.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "core/values.h"
#include "host/host.h"
#include "textfiles/channels.h"

namespace molven {

/// What follows an item.
enum class ItemEnding {
  None,      ///< nothing: the next item continues the line
  NextZone,  ///< advance to the next print zone (console)
  LineEnd,   ///< end the line and the statement
};

class LineWriter;

/// One statement, made by `LineWriter::console` or `LineWriter::channel`: its items go to the
/// target it was made for until one ends the line. A statement is one line; the next line is a
/// new statement.
class Statement {
 public:
  /// Writes a text item, then its ending.
  Statement& text(std::string_view text, ItemEnding ending = ItemEnding::None,
                  const Where& where = Where::current());
  /// Writes a number item in the statement's form, then its ending.
  Statement& number(Count value, ItemEnding ending = ItemEnding::None,
                    const Where& where = Where::current());
  /// Number items after this are written in record form.
  Statement& inRecordForm();
  /// Writes `items` as one line: each with no ending, the last one ending the line.
  void line(std::initializer_list<std::string_view> items, const Where& where = Where::current());

 private:
  friend class LineWriter;
  explicit Statement(LineWriter& writer) : writer_(&writer) {}
  LineWriter* writer_;
};

class LineWriter {
 public:
  /// Asks the host once whether standard output is a terminal, and its width.
  LineWriter(ChannelTable& channels, host::Host& host);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter();

  /// A statement to the console, where the writer is between statements.
  Statement console() { return Statement(*this); }
  /// A statement to output channel `channel`: 52 when it is not open or out of range, 54 when
  /// open for input.
  Statement channel(std::int16_t channel, const Where& where = Where::current());
  /// Drops the statement in progress without writing anything: the failure path's first step.
  void abandonStatement();

  /// Today's date as ten bytes, MM-DD-YYYY.
  Text dateText();

  /// Where a statement's bytes go: the console or one output channel.
  class Target;

 private:
  friend class Statement;
  class ConsoleTarget;
  class ChannelTarget;

  /// Writes an item's bytes to the target, fitted first in display form, then its ending.
  void writeItem(std::string_view bytes, ItemEnding ending, const Where& where);
  /// Puts the target back to the console and the form to display form, then ends the statement
  /// on the old target (a device channel is flushed).
  void finishStatement(const Where& where);

  host::Host& host_;
  std::unique_ptr<ConsoleTarget> console_;
  std::unique_ptr<ChannelTarget> channel_;
  Target* target_;  ///< the console, or `channel_` while a statement has selected a channel
  bool recordForm_ = false;
};

}  // namespace molven
