// Text-field helpers shared by every reader and report writer: cleaning of
// fixed-column numeric fields, trimming of names from the settings files,
// the exponential number form of the reports, and fixed-column access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Names and patterns from the settings files are used with at most this
// many characters.
inline constexpr std::size_t FieldNameLength = 20;

// A fixed-column field: first column (counted from 1) and width.
struct Column {
    int start;
    int width;
};

// FieldText
// ---------
// The characters of a fixed-column field of line.  Columns past the end of
// the line are absent, so a field beyond the line is empty and a field that
// the line only partly covers is shorter than its width.
//
// Given:
//   line    the text line
//   column  first column (from 1) and width
// Returned:
//   a view into line
std::string_view FieldText(std::string_view line, Column column);

// ZeroPadSigned
// -------------
// Prepares a fixed-column numeric field for conversion: every blank
// becomes the digit 0, and the first "+" and the first "-" that stand after
// the first place move to it (their own place becomes 0).
// So " -.5" becomes "-0.5" and "  12" becomes "0012"; a sign already in the
// first place is left alone and an empty text stays empty.
//
// Given and returned:
//   text  the field, changed in place
void ZeroPadSigned(std::string& text);

// TrimField
// ---------
// The first 20 characters of text with the leading and trailing blanks
// removed (inner blanks stay; a text of blanks only becomes empty).  Every
// file name and pattern of the settings files passes through it.
//
// Given:
//   text  a name or pattern as read
// Returned:
//   the trimmed text, at most 20 characters
std::string TrimField(std::string_view text);

// FormatExponential
// -----------------
// x in the exponential form of the reports, w - 2 characters wide:
// a blank or "-", one digit, ".", w - 9 decimals, "e", the exponent sign and
// two exponent digits.  For w = 20 and x = 12.5 the text is a blank, 1.25
// followed by nine zeros, e, +, 01 (18 characters).
//
// An exponent of three or four digits (|x| >= 1e100 or 0 < |x| < 1e-99)
// does not fit two exponent digits; it is written with all its digits and
// the mantissa gives up one decimal per extra exponent digit, so the width
// (and the column of every following field) stays w - 2 and the value stays
// right: -1.5e-120 at w = 20 becomes "-1.5000000000e-120".  A value that is
// not finite is written "nan", "inf" or "-inf", right-aligned in w - 2
// characters.
//
// Given:
//   x      the value
//   width  w, the width of the unshortened form; at least 12 (a smaller
//          width is taken as 12, so that one decimal always remains)
// Returned:
//   the text, w - 2 characters
std::string FormatExponential(Real x, std::uint8_t width);

}  // namespace orbitlib
