/*
 * Writes a small, fixed board through Board::write, giving suites the same known starting files.
 */
#include "e2e/three_door_board.h"

namespace molven::e2e {

const std::string kThreeDoorConfiguration =
    crlf({"Main Board", "doors.avt", "doors.txt", "3", "Door One,c1.cnt", "Door Two,c2.cnt",
          "Door Three,c3.cnt"});

// `at` is joined on as it stands: "sub" without its slash would give "submolven.cfg".
void writeThreeDoorBoard(const Board& board, const std::string& at) {
  board.write(at + "molven.cfg", kThreeDoorConfiguration);
  // The counters' sums differ (2, 7 and 4), so swapped doors would show.
  board.write(at + "c1.cnt", crlf({"1", "1"}));
  board.write(at + "c2.cnt", crlf({"5", "2"}));
  board.write(at + "c3.cnt", crlf({"1", "3"}));
  board.write(at + "doors.txt", "old plain");
  board.write(at + "doors.avt", "old avatar");
}

}  // namespace molven::e2e
