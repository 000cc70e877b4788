// Lines of blank-separated numbers, as the scratch file xyz.tmp holds them:
// the positions of the fit and of the comparison (seven numbers a line) and
// the grid epochs of the restoration (four numbers a line).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orbitlib/core/vectors.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

// IsBlankLine
// -----------
// True when line holds nothing but blanks and tabs (or nothing at all).
bool IsBlankLine(std::string_view line);

// NextDataLine
// ------------
// The next line of reader that is not blank; blank lines are skipped.
//
// Given and returned:
//   reader  an open reader, advanced past the line returned (or to the end)
// Returned:
//   the line, or empty when the file ends before one
std::optional<std::string> NextDataLine(TextReader& reader);

// ParseLineReals
// --------------
// The first values.size() blank-separated reals of line, which reader has
// just read.  Blanks and tabs separate the numbers; what follows the last
// one is not read.
//
// Given:
//   reader    the reader of the line, for the failure
//   line      the line
//   lineName  what the line is, for the failure (e.g. "data line")
// Returned:
//   values    the numbers, in line order
// Throws IoError "invalid numeric format" for the line: "a <lineName>
// holds <i> numbers instead of <n>" when the line ends early, "number <i>
// of the <lineName>" when a field is not one real.
void ParseLineReals(const TextReader& reader, std::string_view line, std::string_view lineName,
                    std::span<Real> values);

}  // namespace orbitlib
