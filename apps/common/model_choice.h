// The choice of the force model: an optional line after the last list of
// the settings file (after kovarin's comparison list, after tessoma's
// grids), "model classic" or "model precise".  Without such a line the
// model is the classic one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orbitlib/forces/force_model.h"

namespace orbitapp {

// What the settings file says about the model.
struct ModelChoice {
    orbitlib::ModelKind kind = orbitlib::ModelKind::Classic;
    bool stated = false;  // true when the file has a model line
    long line = 0;        // its line number
};

// ModelLineKind
// -------------
// The kind that one line names when it is a model line: after leading
// blanks, the word "model" (any case) followed by a blank or the end of the
// line.  Its rest, outer blanks removed, must be "classic" or "precise" (any
// case).
//
// Returned:
//   nothing when the line is no model line (other text, which the run
//   ignores);
//   the kind otherwise
// Throws IoError code 106 naming the file and the line for a model line that
// names anything else.
std::optional<orbitlib::ModelKind> ModelLineKind(std::string_view line, const std::string& file, long lineNumber);

// ReadModelChoice
// ---------------
// The model line of a settings file, looked for before the run reads the
// file for its settings: the file is read on its own through its counts
// (line 5, the fitting list of two lines per file, the second count and its
// list of secondEntryLines lines per entry), and the line after the last
// list is given to ModelLineKind.  A file that cannot be read that far
// (missing lines, a refused count, a line too long) has no model line here:
// the run meets the same failure in its own reading, at its own place.
//
// Given:
//   settingsPath      the settings file
//   secondCountName   what the second count counts (for its reader)
//   secondEntryLines  lines per entry of the second list (kovarin 2, tessoma 3)
// Throws IoError code 106 for a model line that names no model.
ModelChoice ReadModelChoice(const std::string& settingsPath, std::string_view secondCountName, int secondEntryLines);
// The same for the text of the settings file, named settingsPath in the
// messages (the run reads the file once, ReadWholeFile, and both read that).
ModelChoice ReadModelChoiceOf(const std::string& text, const std::string& settingsPath,
                              std::string_view secondCountName, int secondEntryLines);

// The line that tells which model a run uses, for the report and the
// console: " force model: classic (...)" or " force model: precise (...)".
std::string ModelLine(orbitlib::ModelKind kind);

}  // namespace orbitapp
