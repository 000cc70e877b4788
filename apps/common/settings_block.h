// The keyword block of the settings files: the lines after the last list
// (after kovarin's comparison list, after tessoma's grids).  Each line of
// the block is one of
//   -  skipped: a blank line (nothing but spaces, tabs and carriage
//      returns) or a comment, whose first character other than blanks is #;
//   -  a keyword line: it starts like a keyword (KeywordOfLine) and must then
//      read as one, "<keyword> <value>" in lower case with blanks between;
//      each keyword may be given once;
//   -  other text: not read, with a console warning that names the line.
// The keywords are the rows of SettingsKeywords(); a keyword is added by
// adding its row (and the field of SettingsBlock that its row fills).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/common/model_choice.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/text_file.h"

namespace orbitapp {

// What the keyword block of a settings file says.
struct SettingsBlock {
    ModelChoice model;                  // the keyword "model"
    // The keyword "editing": on or off (nothing: the model's own choice,
    // on for the precise model, off for the classic).
    std::optional<bool> editing;
    // The keyword "predicted": fit the positions whose orbit-prediction flag
    // is set ("predicted fit"), or leave them out ("predicted skip", the
    // default).
    bool fitPredicted = false;
    // The keyword "time": the scale of tessoma's grid lines and of the
    // epochs of the tables and files for other tools, "time UTC" (the
    // default) or "time GPS".
    orbitlib::TimeSystem timeSystem = orbitlib::TimeSystem::Utc;
    std::vector<std::string> warnings;  // one console warning per line of other text, in file order
};

// One keyword of the block.
struct SettingsKeyword {
    std::string_view word;                 // the keyword, lower case
    // The words it takes, in lower case as KeywordOfLine compares them (the
    // take function holds how each is written; empty: a value of another form).
    std::vector<std::string_view> values;
    std::string_view usage;                // how its lines are written, for the messages
    // Takes the value of a keyword line that reads as one (the text after
    // the keyword and its blanks, trailing blanks removed; empty when the
    // line holds the keyword alone) into the block.  Returns the reason the
    // value is refused, empty when it is taken.
    std::string (*take)(std::string_view value, long lineNumber, SettingsBlock& block);
};

// The keywords of the block, in the order the messages name them.
const std::vector<SettingsKeyword>& SettingsKeywords();

// IsSkippedBlockLine
// ------------------
// True for a blank line and for a comment line (first character other than
// blanks #).
bool IsSkippedBlockLine(std::string_view line);

// KeywordOfLine
// -------------
// The keyword that a line of the block starts like, or null for other text.
// With the outer blanks (spaces, tabs, carriage returns) removed, and W the
// run of ASCII letters it begins with, compared without regard to case, a
// line starts like the keyword k when
//   1. W is k                          (model precise, Model precise, model:,
//                                       model=precise, model<no-break space>precise)
//   2. W is k followed by s            (models precise)
//   3. W is k followed by a value of k (modelprecise)
//   4. the whole line is a value of k  (precise)
// So "modelling notes" (W = modelling) and "precise orbit of E11" are
// other text.
const SettingsKeyword* KeywordOfLine(std::string_view line);

// ReadSettingsBlock
// -----------------
// The block: every line from the reader's position to the end of the text.
//
// Given:
//   settings  the settings text, after its last list; its Path() names the
//             file in the messages and warnings
// Returned:
//   what the keyword lines say, and the warnings of the lines not read
// Throws IoError code 106 naming the file and the line for a line longer
// than MaxLineLength (ReadSettingsLine), for a keyword line that does not
// read as one or whose value is refused, and for a keyword given a second
// time (the reason names the line of the first); and the reader's failures.
SettingsBlock ReadSettingsBlock(orbitlib::TextReader& settings);

// ReadSettingsBlockOf
// -------------------
// The block of the text of a settings file, looked for before the run reads
// the file for its settings: the text is read on its own through its counts
// (line 5, the fitting list of two lines per file, the second count and its
// list of secondEntryLines lines per entry) and the rest is the block.  A
// text that cannot be read that far (missing lines, a refused count, a line
// too long) has no block here: the run meets the same failure in its own
// reading, at its own place.
//
// Given:
//   text              the settings file's text (ReadWholeFile)
//   settingsPath      its name in the messages
//   secondCountName   what the second count counts (for its reader)
//   secondEntryLines  lines per entry of the second list (kovarin 2, tessoma 3)
// Throws what ReadSettingsBlock throws.
SettingsBlock ReadSettingsBlockOf(const std::string& text, const std::string& settingsPath,
                                  std::string_view secondCountName, int secondEntryLines);

}  // namespace orbitapp
