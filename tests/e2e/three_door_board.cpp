/*
 * Both the configuration text and the files on disk come from one builder recipe, so the two
 * cannot drift apart.
 */
#include "e2e/three_door_board.h"

#include "e2e/board_builder.h"

namespace molven::e2e {
namespace {

BoardBuilder threeDoorBoard() {
  return BoardBuilder()
      .door("Door One", "c1.cnt", crlf({"1", "1"}))
      .door("Door Two", "c2.cnt", crlf({"5", "2"}))
      .door("Door Three", "c3.cnt", crlf({"1", "3"}))
      .oldBulletins();
}

}  // namespace

// Built at program start: another file's static initialiser may run before it.
const std::string kThreeDoorConfiguration = threeDoorBoard().configuration();

void writeThreeDoorBoard(const Board& board, const std::string& at) {
  threeDoorBoard().write(board, at);
}

}  // namespace molven::e2e
