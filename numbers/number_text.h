#pragma once
// The texts of a Count. Pure.
//
// The number text is the sign position (a space, or "-" for a negative value) and at most seven
// significant digits, in fixed form or, from 10^7 up and for small fractions, in exponent form
// ("1.234568E+07"). Display form adds a trailing space; it goes to the console and the bulletins.
// Record form drops the space of the sign position; it is what a rewritten counter file holds,
// and it always reads back as exactly the same Count.

#include "core/values.h"

namespace molven {

/// The sign position and the digits of `value`, at most seven significant digits.
Text numberText(Count value);

/// The number text followed by one space: ' 42 ', '-3 ', ' 1.234568E+07 '.
Text displayForm(Count value);

/// The number text without a space sign position and without trailing space. It is the number
/// text wherever that reads back (as a number field) as exactly `value`; otherwise the shortest
/// digit string of at most nine significant digits that does, laid out with nine in place of
/// seven as the fixed-form limit: 42 is '42', 12345678 is '12345678', 1/3 is '.33333334'.
Text recordForm(Count value);

}  // namespace molven
