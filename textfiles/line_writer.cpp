#include "textfiles/line_writer.h"

#include <algorithm>

#include "numbers/number_text.h"
#include "textfiles/code_page_437.h"

namespace molven {
namespace {

/// The width of a print zone.
constexpr std::size_t kZoneWidth = 14;
/// The line width when standard output is not a terminal.
constexpr std::size_t kRedirectedWidth = 80;

/// A line end on a channel and on the console alike.
constexpr std::string_view kLineEnd = "\r\n";

/// `value` as `width` decimal digits with leading zeros (the low ones, when it has more).
Text digits(int value, std::size_t width) {
  Text text(width, '0');
  for (std::size_t i = width; i-- > 0; value /= 10) text[i] = static_cast<char>('0' + value % 10);
  return text;
}

}  // namespace

/// The operations a statement uses on its target. A console target gathers an item's bytes and
/// hands them to the host when the item is done; a channel target passes each byte to its channel.
class LineWriter::Target {
 public:
  virtual ~Target() = default;
  /// Ends the line first when an item of `length` bytes does not fit on what is left of it.
  virtual void fit(std::size_t length) = 0;
  /// Writes an item's bytes.
  virtual void write(std::string_view bytes, const Where& where) = 0;
  /// Writes the line end.
  virtual void endLine(const Where& where) = 0;
  /// Moves on to the next print zone.
  virtual void nextZone() = 0;
  /// Called after each item and its ending.
  virtual void endItem() = 0;
  /// Called when the statement ends, after the writer is back on the console.
  virtual void endStatement(const Where& where) = 0;
};

/// The console. Its column counts the bytes since the last line end; at a terminal a line that
/// exactly fills the width leaves the cursor at the right edge until the next byte wraps it, so
/// the column there is taken modulo the width with the edge counted as full.
class LineWriter::ConsoleTarget final : public LineWriter::Target {
 public:
  explicit ConsoleTarget(host::Host& host)
      : host_(host),
        terminal_(host.isTerminal(host::Stream::Output)),
        width_(terminal_ ? static_cast<std::size_t>(std::max(host.terminalWidth(), 1))
                         : kRedirectedWidth) {}

  void fit(std::size_t length) override {
    const std::size_t c = column();
    if (c > 0 && c + length > width_) endLine();
  }
  void write(std::string_view bytes, const Where&) override {
    for (char byte : bytes) {
      if (byte == '\r' || byte == '\n') {
        endLine();
      } else if (byte != '\0') {
        pending_ += byte;
        ++lineBytes_;
      }
    }
  }
  void endLine(const Where&) override { endLine(); }
  void nextZone() override {
    const std::size_t c = column();
    const std::size_t spaces = kZoneWidth - c % kZoneWidth;
    if (c + spaces + kZoneWidth <= width_) {
      pending_.append(spaces, ' ');
      lineBytes_ += spaces;
    } else if (c > 0) {
      endLine();
    }
  }
  void endItem() override {
    if (pending_.empty()) return;
    // On a terminal the board's bytes show as their code page 437 glyphs, so no name can send it
    // a control sequence; redirected, they go out as they are.
    host_.writeConsole(terminal_ ? terminalText(pending_) : pending_);
    pending_.clear();
  }
  void endStatement(const Where&) override {}

 private:
  void endLine() {
    pending_ += kLineEnd;
    lineBytes_ = 0;
  }
  std::size_t column() const {
    if (!terminal_ || lineBytes_ == 0) return lineBytes_;
    return (lineBytes_ - 1) % width_ + 1;
  }

  host::Host& host_;
  const bool terminal_;
  const std::size_t width_;
  std::size_t lineBytes_ = 0;  ///< written since the last line end
  Text pending_;               ///< the current item's bytes, not yet handed to the host
};

/// An output channel: no line width and no zones (a NextZone ending writes nothing), every byte
/// passed on unchanged.
class LineWriter::ChannelTarget final : public LineWriter::Target {
 public:
  explicit ChannelTarget(ChannelTable& channels) : channels_(channels) {}

  /// Makes the statement write to channel `number`: 52 when it is not open, 54 when it is input.
  void select(std::int16_t number, const Where& where) {
    channel_ = &channels_.channelForWriting(number, where);
  }

  void fit(std::size_t) override {}
  void write(std::string_view bytes, const Where& where) override {
    for (char byte : bytes) channels_.writeByte(*channel_, static_cast<std::uint8_t>(byte), where);
  }
  void endLine(const Where& where) override { write(kLineEnd, where); }
  void nextZone() override {}
  void endItem() override {}
  void endStatement(const Where& where) override {
    if (channel_->isDevice) channels_.flushChannel(*channel_, where);
  }

 private:
  ChannelTable& channels_;
  OutputChannel* channel_ = nullptr;
};

LineWriter::LineWriter(ChannelTable& channels, host::Host& host)
    : host_(host),
      console_(std::make_unique<ConsoleTarget>(host)),
      channel_(std::make_unique<ChannelTarget>(channels)),
      target_(console_.get()) {}

LineWriter::~LineWriter() = default;

Statement& Statement::text(std::string_view text, ItemEnding ending, const Where& where) {
  writer_->writeItem(text, ending, where);
  return *this;
}

Statement& Statement::number(Count value, ItemEnding ending, const Where& where) {
  writer_->writeItem(writer_->recordForm_ ? recordForm(value) : displayForm(value), ending, where);
  return *this;
}

Statement& Statement::inRecordForm() {
  writer_->recordForm_ = true;
  return *this;
}

void Statement::line(std::initializer_list<std::string_view> items, const Where& where) {
  const std::string_view* last = items.end() - 1;
  for (const std::string_view* item = items.begin(); item != last; ++item)
    text(*item, ItemEnding::None, where);
  text(*last, ItemEnding::LineEnd, where);
}

Statement LineWriter::channel(std::int16_t channel, const Where& where) {
  channel_->select(channel, where);
  target_ = channel_.get();
  return Statement(*this);
}

void LineWriter::abandonStatement() {
  target_ = console_.get();
  recordForm_ = false;
}

Text LineWriter::dateText() {
  const host::Date date = host_.today();
  return digits(date.month, 2) + "-" + digits(date.day, 2) + "-" + digits(date.year, 4);
}

void LineWriter::writeItem(std::string_view bytes, ItemEnding ending, const Where& where) {
  if (!recordForm_) target_->fit(bytes.size());
  target_->write(bytes, where);
  switch (ending) {
    case ItemEnding::None: break;
    case ItemEnding::NextZone: target_->nextZone(); break;
    case ItemEnding::LineEnd: target_->endLine(where); break;
  }
  target_->endItem();
  if (ending == ItemEnding::LineEnd) finishStatement(where);
}

void LineWriter::finishStatement(const Where& where) {
  Target* ended = target_;
  abandonStatement();
  ended->endStatement(where);
}

}  // namespace molven
