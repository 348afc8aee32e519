#include "textfiles/field_reader.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "numbers/number_helpers.h"
#include "numbers/numeric_value.h"

namespace molven {
namespace {

/// The piece a field is gathered in: a number's value depends on no more than its first bytes.
constexpr std::size_t kPieceLength = kExaminedLength;

/// An input channel being read, and the place of the read that takes its bytes.
struct Source {
  ChannelTable& channels;
  InputChannel& channel;
  const Where& where;

  int take() { return channels.readByte(channel, where); }
  void putBack() { ChannelTable::unreadByte(channel); }
};

/// The raw bytes of a number field: the first kPieceLength in place, the rest counted.
/// Number fields end at a space as at a comma, a lone LF ends them as a CR does, and a double
/// quote is an ordinary byte of them.
class NumberField {
 public:
  static constexpr bool kTakesQuotes = false;
  static constexpr bool kEndsAtSpace = true;
  static constexpr bool kEndsAtLineFeed = true;

  void append(char byte) {
    if (length_ < bytes_.size()) bytes_[length_] = byte;
    ++length_;
  }
  std::size_t length() const { return length_; }
  /// The bytes the field's value depends on.
  std::string_view examined() const { return {bytes_.data(), std::min(length_, bytes_.size())}; }

 private:
  std::array<char, kPieceLength> bytes_;
  std::size_t length_ = 0;
};

/// The raw bytes of a text field, all kept. A text field may be quoted, ends at a comma, and
/// drops a lone LF.
struct TextField {
  static constexpr bool kTakesQuotes = true;
  static constexpr bool kEndsAtSpace = false;
  static constexpr bool kEndsAtLineFeed = false;

  void append(char byte) { raw.push_back(byte); }
  std::size_t length() const { return raw.size(); }

  Text raw;
};

/// How the bytes of a field came to an end, which decides what the read consumes after them.
enum class Ending {
  Comma,           ///< the comma is consumed and the read is complete
  LineFeed,        ///< a lone LF of a number field: consumed, the read is complete
  CarriageReturn,  ///< the LF after it goes with it
  Other,           ///< a closing quote, a space or the end: spaces and one delimiter may follow
};

/// Adds a byte to the raw field; a field never grows past kMaxFieldLength bytes.
template <class Field>
void store(Field& field, int byte, const Where& where) {
  if (field.length() == kMaxFieldLength) raiseRunFailure(Failure::IllegalFunctionCall, where);
  field.append(static_cast<char>(byte));
}

/// Stores the bytes of a field from `byte`, its first byte other than a space, up to the byte
/// that ends it. A 0x00 is dropped everywhere.
template <class Field>
Ending collectBytes(Source& source, Field& field, int byte) {
  const bool quoted = Field::kTakesQuotes && byte == '"';
  if (quoted) {
    store(field, byte, source.where);
    byte = source.take();
  }
  bool afterLineFeed = false;  // a CR straight after a dropped LF is dropped too
  for (; byte != kEndOfData; byte = source.take()) {
    if (quoted) {
      if (byte == '"') return Ending::Other;
    } else if (byte == '\r') {
      if (!afterLineFeed) return Ending::CarriageReturn;
      afterLineFeed = false;
      continue;
    } else if (byte == '\n') {
      if (Field::kEndsAtLineFeed) return Ending::LineFeed;
      afterLineFeed = true;
      continue;
    } else if (byte == ',') {
      return Ending::Comma;
    } else if (Field::kEndsAtSpace && byte == ' ') {
      return Ending::Other;
    }
    afterLineFeed = false;
    if (byte != 0) store(field, byte, source.where);
  }
  return Ending::Other;
}

/// Consumes what follows the field's bytes up to and including its delimiter, and puts back
/// the first byte of the next field.
template <class Field>
void finishRead(Source& source, Ending ending) {
  if (ending == Ending::Comma || ending == Ending::LineFeed) return;
  if (ending == Ending::Other) {
    int byte = source.take();
    while (byte == ' ') byte = source.take();
    if (byte == kEndOfData || byte == ',' || (Field::kEndsAtLineFeed && byte == '\n')) return;
    if (byte != '\r') {
      source.putBack();
      return;
    }
  }
  const int afterReturn = source.take();
  if (afterReturn != '\n' && afterReturn != kEndOfData) source.putBack();
}

/// Reads one field into `field`; fails with 62 when only spaces come before the end.
template <class Field>
void collectField(Source& source, Field& field) {
  int byte = source.take();
  while (byte == ' ') byte = source.take();
  if (byte == kEndOfData) raiseRunFailure(Failure::InputPastEndOfFile, source.where);
  finishRead<Field>(source, collectBytes(source, field, byte));
}

/// The text of a raw field: without leading blanks, then either the bytes inside
/// its quotes or the rest less trailing spaces.
Text textOf(std::string_view raw) {
  const std::size_t start = raw.find_first_not_of(kLeadingBlanks);
  if (start == std::string_view::npos) return Text();
  raw.remove_prefix(start);
  if (raw.front() == '"') {
    raw.remove_prefix(1);
    return Text(raw.substr(0, raw.find('"')));
  }
  return Text(raw.substr(0, raw.find_last_not_of(' ') + 1));
}

/// The bytes that end an unquoted number field's run of ordinary bytes: its delimiters, and the
/// two the byte-by-byte reading treats apart, a 0x00 (dropped) and a 0x1A (the end of a disk
/// file's data).
constexpr std::array<bool, 256> kNumberFieldStops = [] {
  std::array<bool, 256> stops{};
  for (const char byte : {',', ' ', '\r', '\n', '\0', '\x1a'}) {
    stops[static_cast<unsigned char>(byte)] = true;
  }
  return stops;
}();

/// The bytes of a channel's buffer that no read has taken yet, and the first of them not looked at.
struct BufferedScan {
  const char* begin;
  const char* end;
  const char* at;

  explicit BufferedScan(const InputChannel& channel) {
    const std::span<const std::uint8_t> bytes = ChannelTable::bufferedBytes(channel);
    begin = reinterpret_cast<const char*>(bytes.data());
    end = begin + bytes.size();
    at = begin;
  }
  /// Moves past spaces.
  void skipSpaces() {
    while (at < end && *at == ' ') ++at;
  }
  /// Moves past the next byte if it is `byte`; false at the end of the buffered bytes too.
  bool take(char byte) {
    if (at == end || *at != byte) return false;
    ++at;
    return true;
  }
};

/// Moves past what ends a number field whose bytes stop at `scan.at`, as `finishRead` would:
/// false when that needs a byte past the buffered ones.
bool passFieldEnd(BufferedScan& scan) {
  if (scan.take(',') || scan.take('\n')) return true;
  if (scan.at < scan.end && *scan.at == ' ') {
    scan.skipSpaces();
    if (scan.at == scan.end) return false;
    if (scan.take(',') || scan.take('\n')) return true;
    if (*scan.at != '\r') return true;  // the first byte of the next field
  }
  if (!scan.take('\r') || scan.at == scan.end) return false;
  scan.take('\n');
  return true;
}

/// The next number field of a channel when it and what ends it lie whole in the buffered bytes
/// with no 0x00 or 0x1A among its own: its raw bytes in place, the read taken as the byte-by-byte
/// reading takes it. Nothing, and nothing taken, when the field needs the byte-by-byte reading.
std::optional<std::string_view> bufferedNumberField(InputChannel& channel) {
  BufferedScan scan(channel);
  scan.skipSpaces();
  const char* const start = scan.at;
  while (scan.at < scan.end && !kNumberFieldStops[static_cast<unsigned char>(*scan.at)]) ++scan.at;
  const std::string_view raw(start, static_cast<std::size_t>(scan.at - start));
  if (scan.at == scan.end || *scan.at == '\0' || *scan.at == '\x1a') return std::nullopt;
  if (raw.size() > kMaxFieldLength || !passFieldEnd(scan)) return std::nullopt;
  ChannelTable::takeBufferedBytes(channel, static_cast<std::size_t>(scan.at - scan.begin));
  return raw;
}

/// The Count of the next number field of any form, read by the general rules: in place when it
/// lies whole in the channel's buffer, else collected byte by byte.
Count nextCount(ChannelTable& channels, InputChannel& channel, const Where& where) {
  if (const std::optional<std::string_view> raw = bufferedNumberField(channel)) {
    return countValue(raw->substr(0, kPieceLength), where);
  }
  Source source{channels, channel, where};
  NumberField field;
  collectField(source, field);
  return countValue(field.examined(), where);
}

}  // namespace

Text readTextField(ChannelTable& channels, std::int16_t channel, const Where& where) {
  Source source{channels, channels.channelForReading(channel, where), where};
  try {
    TextField field;
    field.raw.reserve(kPieceLength);
    collectField(source, field);
    return textOf(field.raw);
  } catch (const std::bad_alloc&) {
    raiseRunFailure(Failure::OutOfStringSpace, where);
  }
}

Count readNumberField(ChannelTable& channels, std::int16_t channel, const Where& where) {
  return nextCount(channels, channels.channelForReading(channel, where), where);
}

Count readNumberField(ChannelTable& channels, InputChannel& open, const Where& where) {
  return nextCount(channels, open, where);
}

}  // namespace molven
