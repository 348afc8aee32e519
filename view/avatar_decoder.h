#pragma once
// Turns the bytes of a bulletin, plain or coloured with AVATAR codes, into what a Screen draws.
//
// The bytes may come in blocks of any size, cut anywhere: a code or a CR LF split between two
// blocks decodes as if it had come whole. Understood:
//   0x0C                     clear the screen
//   0x16 0x01 a              set attribute a (see attribute_sgr.h)
//   0x16 0x01 0x10 a         set attribute a & 0x7F (a comes with bit 7 set)
//   0x16 0x02                blink on, until the next attribute
//   0x19 c n                 character c, n times (n may be 0)
// Any other 0x16 command is dropped along with its command byte. Characters: CR LF, a lone CR
// and a lone LF each end a line; tab, printable ASCII and 0x80-0xFF (code page 437 characters)
// are drawn; every other control byte (ESC, DEL and the rest of 0x00-0x1F) is dropped, so a file
// can never send escapes of its own to a terminal. A repeated character is a character, never a
// code. A code cut short by the end of the input is dropped.

#include <string_view>

#include "view/screen.h"

namespace molven::view {

/// The bulletin decoder: bytes in, in blocks, drawn on a screen.
class AvatarDecoder {
 public:
  /// A decoder at the start of a bulletin, drawing on `screen`, which must outlive it.
  explicit AvatarDecoder(Screen& screen);

  /// Decodes the next block of bytes.
  void decode(std::string_view block);
  /// Ends the bulletin, once, after the last block.
  void finish();

 private:
  /// Where the decoder stands in a code.
  enum class State {
    Text,          ///< between codes
    Command,       ///< after 0x16
    Attribute,     ///< after 0x16 0x01
    DleAttribute,  ///< after 0x16 0x01 0x10
    RepeatedChar,  ///< after 0x19
    RepeatCount,   ///< after 0x19 and the character
  };

  /// Draws the characters of `block` from `from` up to the next code byte; where it stopped.
  std::size_t takeText(std::string_view block, std::size_t from);
  /// Takes one byte of a code, or the code byte that starts one.
  void takeCode(unsigned char byte);
  /// Takes the command byte after 0x16.
  void takeCommand(unsigned char byte);
  /// Draws one character, a repeated one among them.
  void writeCharacter(unsigned char byte);
  /// Draws a run of characters that all show as cells; nothing when it is empty.
  void writeCells(std::string_view cells);
  /// Takes a control character: a line end, or one that is dropped.
  void writeControl(unsigned char byte);

  Screen& screen_;             ///< what the bulletin is drawn on
  State state_ = State::Text;  ///< where the next byte falls
  bool afterCr_ = false;       ///< the last character was a CR, so an LF now ends no further line
  unsigned char repeatedChar_ = 0;  ///< the character of the repeat in progress
};

}  // namespace molven::view
