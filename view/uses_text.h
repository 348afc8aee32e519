#pragma once
// A number of uses as the history views write it: the shortest decimal text that reads back as
// the same double, so whole numbers show without a point ("1234", "0.5", "1e+20").

#include <string>

namespace molven::view {

/// The text of `uses`.
std::string usesText(double uses);

}  // namespace molven::view
