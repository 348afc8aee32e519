#include "view/avatar_decoder.h"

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

/// Whether `byte` starts a code when it comes between codes.
constexpr bool startsCode(unsigned char byte) {
  return byte == kClearScreen || byte == kCommand || byte == kRepeat;
}

/// Whether `byte` shows as a character cell: tab, printable ASCII, or the upper half.
constexpr bool isCell(unsigned char byte) { return byte == '\t' || (byte >= 0x20 && byte != 0x7F); }

}  // namespace

AvatarDecoder::AvatarDecoder(Screen& screen) : screen_(screen) {}

void AvatarDecoder::decode(std::string_view block) {
  std::size_t at = 0;
  while (at < block.size()) {
    if (state_ == State::Text) {
      at = takeText(block, at);
      if (at == block.size()) {
        return;
      }
    }
    takeCode(static_cast<unsigned char>(block[at]));
    ++at;
  }
}

void AvatarDecoder::finish() { screen_.finish(); }

std::size_t AvatarDecoder::takeText(std::string_view block, std::size_t from) {
  std::size_t runStart = from;
  std::size_t at = from;
  for (; at < block.size(); ++at) {
    const auto byte = static_cast<unsigned char>(block[at]);
    if (startsCode(byte)) {
      break;
    }
    if (!isCell(byte)) {
      writeCells(block.substr(runStart, at - runStart));
      writeControl(byte);
      runStart = at + 1;
    }
  }
  writeCells(block.substr(runStart, at - runStart));
  return at;
}

void AvatarDecoder::takeCode(unsigned char byte) {
  switch (state_) {
    case State::Text:
      if (byte == kClearScreen) {
        screen_.clear();
        return;
      }
      state_ = byte == kCommand ? State::Command : State::RepeatedChar;
      return;
    case State::Command: takeCommand(byte); return;
    case State::Attribute:
      if (byte == kDle) {
        state_ = State::DleAttribute;
        return;
      }
      screen_.setAttribute(byte);
      break;
    case State::DleAttribute: screen_.setAttribute(byte & 0x7F); break;
    case State::RepeatedChar:
      repeatedChar_ = byte;
      state_ = State::RepeatCount;
      return;
    case State::RepeatCount:
      for (unsigned count = byte; count > 0; --count) {
        writeCharacter(repeatedChar_);
      }
      break;
  }
  state_ = State::Text;
}

void AvatarDecoder::takeCommand(unsigned char byte) {
  if (byte == kSetAttribute) {
    state_ = State::Attribute;
    return;
  }
  if (byte == kBlinkOn) {
    screen_.blinkOn();
  }
  state_ = State::Text;
}

void AvatarDecoder::writeCharacter(unsigned char byte) {
  if (isCell(byte)) {
    const char cell = static_cast<char>(byte);
    writeCells({&cell, 1});
  } else {
    writeControl(byte);
  }
}

void AvatarDecoder::writeCells(std::string_view cells) {
  if (!cells.empty()) {
    screen_.write(cells);
    afterCr_ = false;
  }
}

void AvatarDecoder::writeControl(unsigned char byte) {
  const bool lfOfCrLf = byte == '\n' && afterCr_;
  afterCr_ = byte == '\r';
  if (byte == '\r' || (byte == '\n' && !lfOfCrLf)) {
    screen_.newLine();
  }
}

}  // namespace molven::view
