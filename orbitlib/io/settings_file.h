// Reading of the programs' settings files (kovarin.ini, tessoma.ini): whole
// lines and the counts of the listed files and grids, from the settings
// file or its text in memory (a TextReader over a stream); the reader's
// Path() names the settings in every message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orbitlib/io/text_file.h"

namespace orbitlib {

// ReadSettingsLine
// ----------------
// The next line of the settings file, whole (an empty line is a line).
//
// Given:
//   settings  the settings file or text, at the line to read
// Returned:
//   the line, as read by ReadTextLine
// Throws IoError (read past end, code 100, naming the line) when the file
// has no more lines, and code 106 (naming the line) for a line longer than
// MaxLineLength characters: its rest would be read as the next setting.
std::string ReadSettingsLine(TextReader& settings);

// ReadSettingsCount
// -----------------
// A count line: an integer at the start of the line (leading blanks
// allowed, the rest of the line ignored), read as a 16-bit integer of which
// only the low 8 bits are kept, so 257 counts 1 and -1 counts 255.
//
// A count whose low 8 bits are 0 (0, 256, ...) is refused: the counted
// loops run from ordinal 1 until the ordinal equals the count, so no such
// count can be served, and with no file there would be nothing to fit or
// compare.
//
// Given:
//   settings  the settings file or text, at the count line
//   name      what is counted, for the messages (e.g. "FitFileCount")
// Returned:
//   the count, 1 to 255
// Throws IoError code 106 (invalid numeric format, naming the line) when the
// line does not start with an integer, when the integer is outside the
// 16-bit range, or when the count is refused; code 100 at the end of the
// file; a line longer than MaxLineLength is refused as in ReadSettingsLine.
std::uint8_t ReadSettingsCount(TextReader& settings, std::string_view name);

}  // namespace orbitlib
