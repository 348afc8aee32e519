#pragma once
// Turns the bytes of a bulletin, plain or coloured with AVATAR codes, into UTF-8 text for a
// modern terminal, with ANSI escapes for the codes when colour is on and none at all when off.
//
// The bytes may come in blocks of any size, cut anywhere: a code or a CR LF split between two
// blocks decodes as if it had come whole. Understood:
//   0x0C                     clear the screen: ESC [ 2 J  ESC [ H
//   0x16 0x01 a              set attribute a (see attribute_sgr.h)
//   0x16 0x01 0x10 a         set attribute a & 0x7F (a comes with bit 7 set)
//   0x16 0x02                blink on, until the next attribute: ESC [ 5 m
//   0x19 c n                 character c, n times (n may be 0)
// Any other 0x16 command is dropped along with its command byte. Characters: CR LF, a lone CR
// and a lone LF each end a line ("\n"); tab and printable ASCII pass as they are; 0x80-0xFF are
// CP437 characters; the other control bytes (ESC and DEL among them) are dropped, so a file can
// never send escapes of its own to the terminal. A repeated character is a character, never a
// code. A code cut short by the end of the input is dropped.

#include <cstdint>
#include <string>
#include <string_view>

namespace molven::view {

/// Whether the decoder writes escapes.
enum class Colour { On, Off };

/// The bulletin decoder: bytes in, in blocks, displayable text out.
class AvatarDecoder {
 public:
  /// A decoder at the start of a bulletin.
  explicit AvatarDecoder(Colour colour);

  /// The text for the next block of bytes.
  std::string decode(std::string_view block);
  /// The text that closes the output, once after the last block: with colour, a reset.
  std::string finish();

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

  /// Takes one byte in the current state.
  void take(unsigned char byte, std::string& out);
  /// Takes a byte between codes.
  void takeText(unsigned char byte, std::string& out);
  /// Takes the command byte after 0x16.
  void takeCommand(unsigned char byte, std::string& out);
  /// Writes one character as text.
  void writeCharacter(unsigned char byte, std::string& out);
  /// Writes an escape when colour is on.
  void writeEscape(std::string_view escape, std::string& out) const;

  Colour colour_;              ///< whether escapes are written
  State state_ = State::Text;  ///< where the next byte falls
  bool afterCr_ = false;       ///< the last character was a CR, so an LF now ends no further line
  unsigned char repeatedChar_ = 0;  ///< the character of the repeat in progress
};

}  // namespace molven::view
