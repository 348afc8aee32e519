#pragma once
// The board of three doors that suites start from when they need a usual board: every door has a
// counter file with uses to sum, and both bulletins hold old bytes that a finished run replaces.

#include <string>

#include "e2e/board.h"

namespace molven::e2e {

/// The three-door board's molven.cfg: "Main Board", the AVATAR bulletin doors.avt, the plain
/// bulletin doors.txt, a door count of 3, then "Door One" to "Door Three" with the counter files
/// c1.cnt to c3.cnt.
extern const std::string kThreeDoorConfiguration;

/// Writes the three-door board into directory `at` of `board` ("" for the board itself, else a
/// path ending in "/"): kThreeDoorConfiguration, the counter files c1.cnt (1, 1), c2.cnt (5, 2)
/// and c3.cnt (1, 3), and the bulletins holding "old plain" and "old avatar".
void writeThreeDoorBoard(const Board& board, const std::string& at = "");

}  // namespace molven::e2e
