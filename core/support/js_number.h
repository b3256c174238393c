#pragma once
// Numbers as the stored formats write them: the shortest text that reads back
// to the same double, in the decimal or exponent form that ECMAScript's
// Number-to-String conversion chooses ("230", "0.5", "1e+21", "1e-7", "-0"
// written "0"), and Math.round's half-up rounding.
#include <string>

namespace genogram::support {

std::string jsNumberToString(double value);

// Math.round: floor(v + 0.5), so -2.5 gives -2.
double jsRound(double value);

// Rounds to two decimals the way computed geometry is stored.
double roundTo2(double value);

}  // namespace genogram::support
