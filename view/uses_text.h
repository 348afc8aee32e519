#pragma once
// A number of uses as the history views write it: a whole number as the shortest decimal text
// that reads back as the same double ("1234", "16777217", "1e+20"), a fraction as the shortest
// that reads back as the same single-precision number ("0.5", "0.3" for 1.3 less 1).

#include <string>

namespace molven::view {

/// The text of `uses`.
std::string usesText(double uses);

}  // namespace molven::view
