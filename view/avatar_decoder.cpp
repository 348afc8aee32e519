#include "view/avatar_decoder.h"

#include "view/attribute_sgr.h"
#include "view/cp437.h"

namespace molven::view {

namespace {

/// Clears the screen.
constexpr unsigned char kClearScreen = 0x0C;
/// Starts a command; the command byte follows.
constexpr unsigned char kCommand = 0x16;
/// Starts a repeat: the character and the count follow.
constexpr unsigned char kRepeat = 0x19;
/// The command that sets the attribute; the attribute byte follows.
constexpr unsigned char kSetAttribute = 0x01;
/// The command that turns blinking on.
constexpr unsigned char kBlinkOn = 0x02;
/// Before an attribute byte: the attribute comes with bit 7 set, not to be taken as blink.
constexpr unsigned char kDle = 0x10;

}  // namespace

AvatarDecoder::AvatarDecoder(Colour colour) : colour_(colour) {}

std::string AvatarDecoder::decode(std::string_view block) {
  std::string out;
  out.reserve(block.size());
  for (char byte : block) {
    take(static_cast<unsigned char>(byte), out);
  }
  return out;
}

std::string AvatarDecoder::finish() {
  std::string out;
  writeEscape("\x1b[0m", out);
  return out;
}

void AvatarDecoder::take(unsigned char byte, std::string& out) {
  switch (state_) {
    case State::Text:
      takeText(byte, out);
      return;
    case State::Command:
      takeCommand(byte, out);
      return;
    case State::Attribute:
      if (byte == kDle) {
        state_ = State::DleAttribute;
        return;
      }
      writeEscape(attributeSgr(byte), out);
      break;
    case State::DleAttribute:
      writeEscape(attributeSgr(byte & 0x7F), out);
      break;
    case State::RepeatedChar:
      repeatedChar_ = byte;
      state_ = State::RepeatCount;
      return;
    case State::RepeatCount:
      for (unsigned count = byte; count > 0; --count) {
        writeCharacter(repeatedChar_, out);
      }
      break;
  }
  state_ = State::Text;
}

void AvatarDecoder::takeText(unsigned char byte, std::string& out) {
  switch (byte) {
    case kClearScreen:
      writeEscape("\x1b[2J\x1b[H", out);
      return;
    case kCommand:
      state_ = State::Command;
      return;
    case kRepeat:
      state_ = State::RepeatedChar;
      return;
    default:
      writeCharacter(byte, out);
  }
}

void AvatarDecoder::takeCommand(unsigned char byte, std::string& out) {
  if (byte == kSetAttribute) {
    state_ = State::Attribute;
    return;
  }
  if (byte == kBlinkOn) {
    writeEscape("\x1b[5m", out);
  }
  state_ = State::Text;
}

void AvatarDecoder::writeCharacter(unsigned char byte, std::string& out) {
  const bool lfOfCrLf = byte == '\n' && afterCr_;
  afterCr_ = byte == '\r';
  if (byte == '\r' || (byte == '\n' && !lfOfCrLf)) {
    out += '\n';
  } else if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
    out += static_cast<char>(byte);
  } else if (byte >= 0x80) {
    out += cp437UpperToUtf8(byte);
  }
}

void AvatarDecoder::writeEscape(std::string_view escape, std::string& out) const {
  if (colour_ == Colour::On) {
    out += escape;
  }
}

}  // namespace molven::view
