/*
 * Turns a chain of calls into a board on disk: each step stores its text and returns the builder,
 * and only the final write touches files. The door count comes from the stored door lines, so it
 * always matches them.
 */
#include "e2e/board_builder.h"

namespace molven::e2e {

BoardBuilder::BoardBuilder(std::string name, std::string avatar, std::string plain)
    : name_(std::move(name)), avatar_(std::move(avatar)), plain_(std::move(plain)) {}

BoardBuilder& BoardBuilder::door(const std::string& name, const std::string& counter,
                                 std::string uses) {
  doorLines_.push_back(name + "," + counter);
  return file(counter, std::move(uses));
}

BoardBuilder& BoardBuilder::oldBulletins() {
  file(plain_, "old plain");
  return file(avatar_, "old avatar");
}

BoardBuilder& BoardBuilder::file(std::string relpath, std::string bytes) {
  files_.emplace_back(std::move(relpath), std::move(bytes));
  return *this;
}

std::string BoardBuilder::configuration() const {
  std::string text = crlf({name_, avatar_, plain_, std::to_string(doorLines_.size())});
  for (const std::string& line : doorLines_) text += crlf({line});
  return text;
}

void BoardBuilder::write(const Board& board, const std::string& at) const {
  board.write(at + "molven.cfg", configuration());
  // Files follow molven.cfg in the order added, so of two entries with one path the later stands.
  for (const auto& [relpath, bytes] : files_) board.write(at + relpath, bytes);
}

}  // namespace molven::e2e
