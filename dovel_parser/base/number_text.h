// Number text: how reals and integers are written in, and read from, both forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovel {

// The shortest decimal text that reads back as the same double: plain notation for decimal
// exponents -4 to 15 with at least one digit after the point (1.0, 0.5, 0.0001), exponent notation
// otherwise with a sign and at least two exponent digits (1e-05, 1.5e+16); inf, -inf and nan.
std::string formatReal(double value);
void appendReal(std::string& out, double value);

// A value as the tools show it to people (agreement indices, support, shares): three decimals,
// and "0.000" for a value that rounds to zero from below, never "-0.000".
std::string threeDecimals(double value);

// Reads a real strictly: surrounding Unicode white space, an optional sign, decimal or exponent
// notation, single underscores between digits, decimal digits of any script, and inf, infinity and
// nan in any letter case. Anything else raises ValueError.
double parseReal(std::string_view text);

// Reads an integer strictly: surrounding Unicode white space, an optional sign and decimal digits
// of any script, single underscores between digits. Anything else, or a value outside 64 bits,
// raises ValueError.
std::int64_t parseInteger(std::string_view text);

// Where an integer of any length falls against the 64-bit range.
enum class IntegerRange { Within, Below, Above };

// Reads an integer by the same rules but of any length: a value beyond 64 bits gives the nearest
// 64-bit value, and `range` says on which side it fell. Text that is not an integer raises
// ValueError. For counts, where every value of 0 or less means none, whatever its size.
std::int64_t parseIntegerOfAnyLength(std::string_view text, IntegerRange& range);

// True when every character of the text is a numeric character in the Unicode sense (digits of any
// script, fractions, numerals…) and the text is not empty. The Matricial writer lists such subsets.
bool isNumericText(std::string_view text);

}  // namespace dovel
