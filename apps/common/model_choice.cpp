#include "apps/common/model_choice.h"

#include <cctype>
#include <sstream>

#include "orbitlib/core/errors.h"
#include "orbitlib/io/settings_file.h"
#include "orbitlib/io/text_file.h"

namespace orbitapp {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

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

}  // namespace

std::optional<orbitlib::ModelKind> ModelLineKind(std::string_view line, const std::string& file, long lineNumber) {
    const std::string_view text = Trimmed(line);
    constexpr std::string_view keyword = "model";
    if (text.size() < keyword.size() || Lower(text.substr(0, keyword.size())) != keyword) return std::nullopt;
    if (text.size() > keyword.size() && !IsBlank(text[keyword.size()])) return std::nullopt;
    const std::string_view named = Trimmed(text.substr(keyword.size()));
    const std::string name = Lower(named);
    if (name == "classic") return orbitlib::ModelKind::Classic;
    if (name == "precise") return orbitlib::ModelKind::Precise;
    throw orbitlib::IoError("read", file, lineNumber,
                            (named.empty() ? std::string("the model line names no model")
                                           : "the model line names '" + std::string(named) + "'") +
                                ": write 'model classic' or 'model precise' (or leave the line out for the classic "
                                "model)",
                            orbitlib::IoInvalidNumber);
}

ModelChoice ReadModelChoice(const std::string& settingsPath, std::string_view secondCountName, int secondEntryLines) {
    std::string text;
    try {
        text = orbitlib::ReadWholeFile(settingsPath);
    } catch (const orbitlib::IoError&) {
        return {};
    }
    return ReadModelChoiceOf(text, settingsPath, secondCountName, secondEntryLines);
}

ModelChoice ReadModelChoiceOf(const std::string& text, const std::string& settingsPath,
                              std::string_view secondCountName, int secondEntryLines) {
    std::string line;
    long lineNumber = 0;
    try {
        std::istringstream in(text);
        orbitlib::TextReader settings(in, settingsPath);
        for (int i = 0; i < 4; ++i) orbitlib::ReadSettingsLine(settings);
        const int fitting = orbitlib::ReadSettingsCount(settings, "FitFileCount");
        for (int i = 0; i < 2 * fitting; ++i) orbitlib::ReadSettingsLine(settings);
        const int second = orbitlib::ReadSettingsCount(settings, secondCountName);
        for (int i = 0; i < secondEntryLines * second; ++i) orbitlib::ReadSettingsLine(settings);
        if (settings.AtEnd()) return {};
        line = orbitlib::ReadSettingsLine(settings);
        lineNumber = settings.LineNumber();
        settings.Close();
    } catch (const orbitlib::IoError&) {
        return {};
    }
    const std::optional<orbitlib::ModelKind> kind = ModelLineKind(line, settingsPath, lineNumber);
    if (!kind) return {};
    return ModelChoice{*kind, true, lineNumber};
}

std::string ModelLine(orbitlib::ModelKind kind) {
    if (kind == orbitlib::ModelKind::Precise)
        return " force model: precise (gravity field in the Earth-fixed frame of the ERP pole and UT1-UTC, "
               "conventional tides, Moon, Sun, empirical radiation pressure D0 Y0 B0 Bc Bs in the Earth's shadow)";
    return " force model: classic (gravity field with UT1 = UTC and no polar motion, tides, Moon, Sun, "
           "one radiation-pressure coefficient without shadow)";
}

}  // namespace orbitapp
