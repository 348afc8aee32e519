#pragma once
// Every byte the run writes goes through the one LineWriter, in statements. A statement sends
// items to one target, the console or one output channel, and gives each item an ending; it
// ends with an item ending in `LineEnd`, or with `endStatement`, which puts the target back to
// the console and the number form back to display form. It does not end the line.
//
// On a channel a line end is CR LF and nothing is inserted, whatever the line's length. On the
// console the fit rule and 14-column print zones apply to a line of the terminal's width (80 when
// redirected); there a line end is CR LF, a CR or LF inside a text item becomes CR LF and a NUL
// is not written, at a terminal as on redirected standard output.

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/host.h"
#include "textio/channels.h"
#include "textio/text.h"

namespace molven {

/// What follows an item.
enum class ItemEnding {
  None,      ///< nothing: the next item continues the line
  NextZone,  ///< advance to the next print zone (console)
  LineEnd,   ///< end the line and the statement
};

class LineWriter {
 public:
  /// Asks the host once whether standard output is a terminal, and its width.
  LineWriter(ChannelTable& channels, host::Host& host);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter();

  /// Makes an output channel the target of the rest of the statement: 52 when it is not open
  /// or out of range, 54 when open for input.
  void selectChannel(std::int16_t channel, const Where& where = Where::current());
  /// Number items of the rest of the statement are written in record form.
  void useRecordForm();
  /// Writes a text item, then its ending.
  void writeText(std::string_view text, ItemEnding ending, const Where& where = Where::current());
  /// Writes a number item in the statement's form, then its ending.
  void writeNumber(Count value, ItemEnding ending, const Where& where = Where::current());
  /// Ends a statement whose last item did not end the line; a device channel is flushed.
  void endStatement(const Where& where = Where::current());
  /// Drops the statement in progress without writing anything: the failure path's first step.
  void abandonStatement();

  /// Today's date as ten bytes, MM-DD-YYYY.
  Text dateText();

  /// Where a statement's bytes go: the console or one output channel.
  class Target;

 private:
  class ConsoleTarget;
  class ChannelTarget;

  /// Writes an item's bytes to the target, fitted first in display form, then its ending.
  void writeItem(std::string_view bytes, ItemEnding ending, const Where& where);
  /// Puts the target back to the console and the form to display form, then ends the statement
  /// on the old target.
  void finishStatement(const Where& where);

  host::Host& host_;
  std::unique_ptr<ConsoleTarget> console_;
  std::unique_ptr<ChannelTarget> channel_;
  Target* target_;  ///< the console, or `channel_` while a statement has selected a channel
  bool recordForm_ = false;
};

}  // namespace molven
