// Number formatting of the reports and checked number conversion of fields.
#pragma once

#include <string>
#include <string_view>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// A real written "(w, d)": fixed-point with d decimals, right-aligned in w
// characters, widened only when the number does not fit.
std::string Fixed(Real x, int width, int decimals);

// A field of a line of numbers: Fixed, with one blank in front when the
// number fills its width or more, so that it stays apart from the field
// before it (the widths of the layouts leave a blank before every number
// of a plausible size, so Field and Fixed differ only for one that is not).
std::string Field(Real x, int width, int decimals);

// An integer written "(w)": right-aligned in w characters, widened only when
// it does not fit.
std::string Integer(long long n, int width);

// The text that std::printf would write for format and the arguments after
// it, of any length.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whole-field conversion: optional blanks, a number, optional blanks.
// False when the text is not exactly one number (or is out of range).
bool ParseReal(std::string_view text, Real& value);
bool ParseInteger(std::string_view text, long long& value);

// Leading integer of a text (leading blanks allowed, the rest ignored), as a
// count line is read.  False when the text does not start with an integer.
bool ParseLeadingInteger(std::string_view text, long long& value);

}  // namespace orbitlib
