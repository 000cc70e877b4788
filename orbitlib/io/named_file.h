// Opening a file named by a line of a settings file.  The readers use only
// the first 20 characters of such a line (TrimField); a longer name, like the
// long IGS file names (COD0MGXFIN_20123060000_01D_05M_ORB.SP3), is therefore
// cut, and the file opened is not the file meant.  The main sequence warns
// on the console of every name or pattern that is cut (CutFieldWarning),
// whether a file of the cut name exists or not; when the open fails, its
// reason says so too.
#pragma once

#include <string>
#include <string_view>

#include "orbitlib/io/text_file.h"

namespace orbitlib {

// CutNameNote
// -----------
// The note for a settings line of which TrimField drops characters other
// than outer blanks: "the name holds <n> characters but only the first 20
// characters of the settings line are used ('<kept>'): use a shorter name or
// a link"; empty when nothing but blanks is dropped.
//
// Given:
//   text  a name as read from the settings file
// Returned:
//   the note, or an empty text
std::string CutNameNote(std::string_view text);

// What a settings line names, for CutFieldWarning.
enum class CutField { Name, Pattern };

// CutFieldWarning
// ---------------
// The console warning for a settings line of which TrimField drops
// characters other than outer blanks: "warning: <settings>, line <n>: the
// name '<text>' holds <k> characters but only the first 20 characters of
// the settings line are used ('<kept>'): use a shorter name or a link" (for
// a pattern: "the pattern '<text>' ...: use a shorter pattern"), where
// <text> is the line between its outer blanks; empty when nothing but
// blanks is dropped.
//
// Given:
//   settingsPath  the settings file, as the messages name it
//   line          the line of the settings file (from 1)
//   text          the line as read
//   field         a file name or a pattern
// Returned:
//   the warning, or an empty text
std::string CutFieldWarning(const std::string& settingsPath, long line, std::string_view text, CutField field);

// OpenNamedFile
// -------------
// Opens reader on TrimField(text).  A failed open throws the IoError of
// TextReader::Open, its reason followed by "; " and CutNameNote(text) when
// that note is not empty.
//
// Given:
//   reader  the reader to open
//   text    the file name as read from the settings file
void OpenNamedFile(TextReader& reader, std::string_view text);

}  // namespace orbitlib
