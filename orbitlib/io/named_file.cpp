#include "orbitlib/io/named_file.h"

#include "orbitlib/io/failure.h"
#include "orbitlib/io/text_fields.h"

namespace orbitlib {

namespace {

// The text between its outer blanks.
std::string Whole(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// "the <noun> holds <n> characters but only the first 20 characters of the
// settings line are used ('<kept>')", with whole the text as it stands
// between its outer blanks; empty when nothing but blanks is cut.
std::string CutNote(std::string_view text, const std::string& noun) {
    const std::string whole = Whole(text);
    if (whole.empty()) return {};
    const std::string kept = TrimField(text);
    if (kept == whole) return {};
    return "the " + noun + " holds " + std::to_string(whole.size()) + " characters but only the first " +
           std::to_string(FieldNameLength) + " characters of the settings line are used ('" + kept + "')";
}

}  // namespace

std::string CutNameNote(std::string_view text) {
    const std::string note = CutNote(text, "name");
    return note.empty() ? note : note + ": use a shorter name or a link";
}

std::string CutFieldWarning(const std::string& settingsPath, long line, std::string_view text, CutField field) {
    const bool name = field == CutField::Name;
    const std::string note = CutNote(text, name ? "name '" + Whole(text) + "'" : "pattern '" + Whole(text) + "'");
    if (note.empty()) return {};
    return "warning: " + settingsPath + ", line " + std::to_string(line) + ": " + note +
           (name ? ": use a shorter name or a link" : ": use a shorter pattern");
}

void OpenNamedFile(TextReader& reader, std::string_view text) {
    try {
        reader.Open(TrimField(text));
    } catch (const IoError& error) {
        const std::string note = CutNameNote(text);
        if (note.empty()) throw;
        throw IoError(error.Operation(), error.File(), error.Line(), error.Reason() + "; " + note, error.Code());
    }
}

}  // namespace orbitlib
