#include "apps/common/settings_block.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "orbitlib/core/errors.h"
#include "orbitlib/io/settings_file.h"

namespace orbitapp {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsValueOf(const SettingsKeyword& keyword, std::string_view word) {
    for (const std::string_view value : keyword.values)
        if (word == value) return true;
    return false;
}

// The character at the start of text, for a message: a printable character
// quoted, a no-break space and other characters of UTF-8 by their code
// point, any other byte by its value.
std::string CharacterName(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    char buffer[48];
    const unsigned char first = byte(0);
    if (first > 0x20 && first < 0x7f) return std::string("'") + text[0] + "'";
    std::size_t length = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 1;
    unsigned long code = length == 4 ? first & 0x07u : length == 3 ? first & 0x0fu : first & 0x1fu;
    bool utf8 = length > 1 && length <= text.size();
    for (std::size_t i = 1; utf8 && i < length; ++i) {
        utf8 = (byte(i) & 0xc0u) == 0x80u;
        code = (code << 6) | (byte(i) & 0x3fu);
    }
    if (utf8 && code == 0xa0) return "a no-break space (U+00A0)";
    if (utf8) {
        std::snprintf(buffer, sizeof buffer, "the character U+%04lX", code);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "the byte 0x%02X", static_cast<unsigned>(first));
    return buffer;
}

// The words after "precise" of the precise models other than "model
// precise": "ecom2", then optionally the body model, "iov" or "qzs1", each
// word after blanks; false for any other words.
bool PreciseVariant(std::string_view rest, orbitlib::ModelKind& kind) {
    std::vector<std::string_view> words;
    for (rest = Trimmed(rest); !rest.empty();) {
        const std::size_t end = rest.find_first_of(" \t");
        words.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : Trimmed(rest.substr(end));
    }
    if (words.empty() || words.size() > 2 || words[0] != "ecom2") return false;
    if (words.size() == 1) kind = orbitlib::ModelKind::PreciseEcom2;
    else if (words[1] == "iov") kind = orbitlib::ModelKind::PreciseEcom2Iov;
    else if (words[1] == "qzs1") kind = orbitlib::ModelKind::PreciseEcom2Qzs1;
    else return false;
    return true;
}

// The keyword "model": the force model (see model_choice.h).
std::string TakeModel(std::string_view value, long lineNumber, SettingsBlock& block) {
    orbitlib::ModelKind kind;
    if (value == "classic") {
        kind = orbitlib::ModelKind::Classic;
    } else if (value == "precise") {
        kind = orbitlib::ModelKind::Precise;
    } else if (const std::size_t blank = value.find_first_of(" \t"); value.substr(0, blank) == "precise" &&
               PreciseVariant(value.substr(blank), kind)) {
    } else {
        if (value.substr(0, value.find_first_of(" \t")) == "precise")
            return "the model line names '" + std::string(value) +
                   "': the precise model is written 'model precise', 'model precise ecom2', "
                   "'model precise ecom2 iov' or 'model precise ecom2 qzs1'";
        const std::string lower = Lower(value);
        const std::string caseNote =
            lower == "classic" || lower == "precise" ? " (the names are written in lower case)" : "";
        return (value.empty() ? std::string("the model line names no model")
                              : "the model line names '" + std::string(value) + "'" + caseNote) +
               ": write 'model classic' or 'model precise' (or leave the line out for the classic model)";
    }
    block.model = ModelChoice{kind, true, lineNumber};
    return {};
}

// The keyword "editing": data editing of the fit on or off.
std::string TakeEditing(std::string_view value, long, SettingsBlock& block) {
    if (value == "on" || value == "off") {
        block.editing = value == "on";
        return {};
    }
    return (value.empty() ? std::string("the editing line names no value")
                          : "the editing line names '" + std::string(value) + "'") +
           ": write 'editing on' or 'editing off' (or leave the line out for the model's own choice)";
}

// The keyword "predicted": whether positions flagged as predicted are fitted.
std::string TakePredicted(std::string_view value, long, SettingsBlock& block) {
    if (value == "fit" || value == "skip") {
        block.fitPredicted = value == "fit";
        return {};
    }
    return (value.empty() ? std::string("the predicted line names no value")
                          : "the predicted line names '" + std::string(value) + "'") +
           ": write 'predicted fit' or 'predicted skip' (or leave the line out to skip them)";
}

// The keyword "time": the scale of the grid lines and of the written epochs.
// The scales are named as SP3 headers name them, in capitals.
std::string TakeTime(std::string_view value, long, SettingsBlock& block) {
    if (value == "UTC" || value == "GPS") {
        block.timeSystem = value == "GPS" ? orbitlib::TimeSystem::Gps : orbitlib::TimeSystem::Utc;
        return {};
    }
    std::string upper(value);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string caseNote =
        upper == "UTC" || upper == "GPS" ? " (the scales are written in capitals, as SP3 headers write them)" : "";
    return (value.empty() ? std::string("the time line names no time scale")
                          : "the time line names '" + std::string(value) + "'" + caseNote) +
           ": write 'time UTC' or 'time GPS' (or leave the line out for UTC)";
}

// Why a line that starts like the keyword does not read as a keyword line,
// or empty when it does; value is then the text after the keyword.
std::string LineProblem(std::string_view text, const SettingsKeyword& keyword, std::string_view& value) {
    std::size_t run = 0;
    while (run < text.size() && IsLetter(text[run])) ++run;
    const std::string word = Lower(text.substr(0, run));
    const std::string name(keyword.word);
    if (word != name) {
        if (word == name + "s") return "the keyword is '" + name + "', not '" + std::string(text.substr(0, run)) + "'";
        if (word.size() > name.size() && word.compare(0, name.size(), name) == 0)
            return "a blank belongs between the keyword '" + name + "' and '" +
                   std::string(text.substr(name.size(), run - name.size())) + "'";
        return "the keyword '" + name + "' is missing before '" + std::string(text) + "'";
    }
    if (text.substr(0, run) != keyword.word) {
        // A keyword whose values are written in capitals (time UTC) is
        // told about the keyword alone.
        const bool capitalValues = std::any_of(keyword.usage.begin(), keyword.usage.end(),
                                               [](char c) { return c >= 'A' && c <= 'Z'; });
        return capitalValues ? "keywords are written in lower case"
                             : "keywords and their values are written in lower case";
    }
    if (run < text.size() && !IsBlank(text[run]))
        return "the keyword '" + name + "' is followed by " + CharacterName(text.substr(run)) +
               " where a blank belongs";
    value = Trimmed(text.substr(run));
    return {};
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

std::string KeywordList() {
    std::string list;
    for (const SettingsKeyword& keyword : SettingsKeywords())
        list += (list.empty() ? "" : ", ") + std::string(keyword.word);
    return list;
}

}  // namespace

const std::vector<SettingsKeyword>& SettingsKeywords() {
    static const std::vector<SettingsKeyword> keywords = {
        {"model", {"classic", "precise"}, "'model classic' or 'model precise'", &TakeModel},
        {"editing", {"on", "off"}, "'editing on' or 'editing off'", &TakeEditing},
        {"predicted", {"fit", "skip"}, "'predicted fit' or 'predicted skip'", &TakePredicted},
        {"time", {"utc", "gps"}, "'time UTC' or 'time GPS'", &TakeTime},
    };
    return keywords;
}

bool IsSkippedBlockLine(std::string_view line) {
    const std::string_view text = Trimmed(line);
    return text.empty() || text.front() == '#';
}

const SettingsKeyword* KeywordOfLine(std::string_view line) {
    const std::string_view text = Trimmed(line);
    std::size_t run = 0;
    while (run < text.size() && IsLetter(text[run])) ++run;
    const std::string word = Lower(text.substr(0, run));
    const std::string whole = Lower(text);
    for (const SettingsKeyword& keyword : SettingsKeywords()) {
        const std::string name(keyword.word);
        if (word == name || word == name + "s") return &keyword;
        if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
            IsValueOf(keyword, std::string_view(word).substr(name.size())))
            return &keyword;
        if (IsValueOf(keyword, whole)) return &keyword;
    }
    return nullptr;
}

SettingsBlock ReadSettingsBlock(orbitlib::TextReader& settings) {
    SettingsBlock block;
    std::map<std::string_view, long> given;  // keyword -> its line
    while (!settings.AtEnd()) {
        const std::string line = orbitlib::ReadSettingsLine(settings);
        const long number = settings.LineNumber();
        if (IsSkippedBlockLine(line)) continue;
        const std::string_view text = Trimmed(line);
        const SettingsKeyword* keyword = KeywordOfLine(line);
        if (keyword == nullptr) {
            block.warnings.push_back("warning: " + settings.Path() + ", line " + std::to_string(number) +
                                     ": not read: " + Quoted(text) +
                                     " is no keyword line (the keywords after the last list: " + KeywordList() +
                                     "; blank lines and lines that begin with # are skipped)");
            continue;
        }
        std::string_view value;
        std::string problem = LineProblem(text, *keyword, value);
        if (!problem.empty())
            problem = Quoted(text) + " does not read as a keyword line: " + problem + ": write " +
                      std::string(keyword->usage);
        else if (const auto first = given.find(keyword->word); first != given.end())
            problem = "the keyword '" + std::string(keyword->word) + "' is given twice, in line " +
                      std::to_string(first->second) + " and in line " + std::to_string(number) +
                      ": give each keyword once";
        else
            problem = keyword->take(value, number, block);
        if (!problem.empty())
            throw orbitlib::IoError("read", settings.Path(), number, problem, orbitlib::IoInvalidNumber);
        given.emplace(keyword->word, number);
    }
    return block;
}

SettingsBlock ReadSettingsBlockOf(const std::string& text, const std::string& settingsPath,
                                  std::string_view secondCountName, int secondEntryLines) {
    std::istringstream in(text);
    orbitlib::TextReader settings(in, settingsPath);
    try {
        for (int i = 0; i < 4; ++i) orbitlib::ReadSettingsLine(settings);
        const int fitting = orbitlib::ReadSettingsCount(settings, "FitFileCount");
        for (int i = 0; i < 2 * fitting; ++i) orbitlib::ReadSettingsLine(settings);
        const int second = orbitlib::ReadSettingsCount(settings, secondCountName);
        for (int i = 0; i < secondEntryLines * second; ++i) orbitlib::ReadSettingsLine(settings);
    } catch (const orbitlib::IoError&) {
        return {};
    }
    SettingsBlock block = ReadSettingsBlock(settings);
    settings.Close();
    return block;
}

}  // namespace orbitapp
