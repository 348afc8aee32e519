#pragma once
// A board's molven.cfg and the files it names, described door by door and written in one go: how
// a test starts its board.

#include <string>
#include <utility>
#include <vector>

#include "e2e/board.h"

namespace molven::e2e {

/// A board as a test wants it: its name, its two bulletins, its doors with their counter files,
/// and any other file. Every path is relative to the directory the board is written into.
class BoardBuilder {
 public:
  /// A board named `name` whose AVATAR bulletin is `avatar` and whose plain bulletin is `plain`;
  /// neither bulletin is there yet.
  explicit BoardBuilder(std::string name = "Main Board", std::string avatar = "doors.avt",
                        std::string plain = "doors.txt");

  /// Adds door `name`, counted in `counter`, which holds `uses`.
  BoardBuilder& door(const std::string& name, const std::string& counter, std::string uses);
  /// Both bulletins are there already, the plain one holding "old plain" and the AVATAR one "old
  /// avatar", as a board run before has them.
  BoardBuilder& oldBulletins();
  /// Adds file `relpath` holding `bytes`.
  BoardBuilder& file(std::string relpath, std::string bytes);

  /// The board's molven.cfg: the name, the AVATAR and the plain bulletin, the door count, then
  /// "NAME,COUNTER" for each door in the order added, each line ended by CR LF.
  std::string configuration() const;
  /// Writes molven.cfg and every file of the board into directory `at` of `board` ("" for the
  /// board itself, else a path ending in "/").
  void write(const Board& board, const std::string& at = "") const;

 private:
  std::string name_;
  std::string avatar_;
  std::string plain_;
  std::vector<std::string> doorLines_;
  std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace molven::e2e
