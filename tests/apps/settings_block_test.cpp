// The keyword block of the settings files, line by line: which lines are
// skipped, which are keyword lines (and then must read as one), which are
// other text (a warning, not read), and the refusals with their lines.
// Each row is a block as it follows the last list; the whole-file reader
// is checked for what it takes as the block.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/settings_block.h"
#include "orbitlib/core/errors.h"

namespace {

using orbitapp::SettingsBlock;
using orbitlib::ModelKind;

enum class Outcome { Taken, Skipped, NotRead, Refused };

struct BlockCase {
    const char* name;
    std::vector<std::string> lines;
    Outcome outcome;
    long line = 0;                    // the line of the model (Taken) or of the refusal (Refused)
    ModelKind kind = ModelKind::Classic;
    std::string fragment;             // of the warning (NotRead) or of the reason (Refused)
};

struct BlockResult {
    std::optional<SettingsBlock> block;
    std::optional<orbitlib::IoError> error;
};

BlockResult ReadBlock(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::istringstream in(text);
    orbitlib::TextReader reader(in, "kovarin.ini");
    BlockResult result;
    try {
        result.block = orbitapp::ReadSettingsBlock(reader);
    } catch (const orbitlib::IoError& error) {
        result.error = error;
    }
    return result;
}

const std::string NoBreakSpace = "\xC2\xA0";

TEST(SettingsBlock, TableOfLines) {
    const std::vector<BlockCase> cases = {
        // Keyword lines that read as one.
        {"model precise", {"model precise"}, Outcome::Taken, 1, ModelKind::Precise, ""},
        {"model classic", {"model classic"}, Outcome::Taken, 1, ModelKind::Classic, ""},
        {"model precise ecom2", {"model precise ecom2"}, Outcome::Taken, 1, ModelKind::PreciseEcom2, ""},
        {"the second word after blanks and a tab", {" model precise \t ecom2 "}, Outcome::Taken, 1,
         ModelKind::PreciseEcom2, ""},
        {"model precise ecom2 iov", {"model precise ecom2 iov"}, Outcome::Taken, 1, ModelKind::PreciseEcom2Iov, ""},
        {"model precise ecom2 qzs1 after blanks and a tab", {"model precise\tecom2  qzs1 "}, Outcome::Taken, 1,
         ModelKind::PreciseEcom2Qzs1, ""},
        {"an unknown second word", {"model precise foo"}, Outcome::Refused, 1, ModelKind::Classic,
         "the model line names 'precise foo': the precise model is written 'model precise', 'model precise ecom2', "
         "'model precise ecom2 iov' or 'model precise ecom2 qzs1'"},
        {"a body without ecom2", {"model precise iov"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'precise iov'"},
        {"a body in capitals", {"model precise ecom2 IOV"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'precise ecom2 IOV'"},
        {"a word after the body", {"model precise ecom2 qzs1 on"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'precise ecom2 qzs1 on'"},
        {"a second word in capitals", {"model precise ECOM2"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'precise ECOM2'"},
        {"a third word", {"model precise ecom2 b1"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'precise ecom2 b1'"},
        {"outer blanks and a tab between", {"  model\tprecise  "}, Outcome::Taken, 1, ModelKind::Precise, ""},
        {"a CR LF line end", {"model precise\r"}, Outcome::Taken, 1, ModelKind::Precise, ""},
        // Skipped lines.
        {"empty line", {""}, Outcome::Skipped, 0, ModelKind::Classic, ""},
        {"blanks only", {" \t "}, Outcome::Skipped, 0, ModelKind::Classic, ""},
        {"comment", {"# model fast"}, Outcome::Skipped, 0, ModelKind::Classic, ""},
        {"comment after blanks", {"   #model precise"}, Outcome::Skipped, 0, ModelKind::Classic, ""},
        // Other text: not read, with a warning that names the line.
        {"modelling notes", {"modelling notes: none"}, Outcome::NotRead, 1, ModelKind::Classic,
         "warning: kovarin.ini, line 1: not read: 'modelling notes: none' is no keyword line (the keywords after the "
         "last list: model, editing, predicted, time; blank lines and lines that begin with # are skipped)"},
        {"a model name with more text", {"precise orbit of E11"}, Outcome::NotRead, 1, ModelKind::Classic,
         "not read: 'precise orbit of E11'"},
        {"a sentence about the model", {"the model is precise"}, Outcome::NotRead, 1, ModelKind::Classic,
         "not read: 'the model is precise'"},
        {"classical", {"classical"}, Outcome::NotRead, 1, ModelKind::Classic, "not read: 'classical'"},
        // Lines that start like the keyword but do not read as a keyword line.
        {"another case", {"Model precise"}, Outcome::Refused, 1, ModelKind::Classic,
         "'Model precise' does not read as a keyword line: keywords and their values are written in lower case: "
         "write 'model classic' or 'model precise'"},
        {"all capitals", {"MODEL PRECISE"}, Outcome::Refused, 1, ModelKind::Classic, "written in lower case"},
        {"a value in another case", {"model Precise"}, Outcome::Refused, 1, ModelKind::Classic,
         "the model line names 'Precise' (the names are written in lower case): write 'model classic' or 'model "
         "precise'"},
        {"model:", {"model:"}, Outcome::Refused, 1, ModelKind::Classic,
         "'model:' does not read as a keyword line: the keyword 'model' is followed by ':' where a blank belongs"},
        {"model: precise", {"model: precise"}, Outcome::Refused, 1, ModelKind::Classic, "followed by ':'"},
        {"model=precise", {"model=precise"}, Outcome::Refused, 1, ModelKind::Classic,
         "the keyword 'model' is followed by '=' where a blank belongs"},
        {"a no-break space", {"model" + NoBreakSpace + "precise"}, Outcome::Refused, 1, ModelKind::Classic,
         "the keyword 'model' is followed by a no-break space (U+00A0) where a blank belongs"},
        {"modelprecise", {"modelprecise"}, Outcome::Refused, 1, ModelKind::Classic,
         "'modelprecise' does not read as a keyword line: a blank belongs between the keyword 'model' and "
         "'precise'"},
        {"models precise", {"models precise"}, Outcome::Refused, 1, ModelKind::Classic,
         "the keyword is 'model', not 'models'"},
        {"a bare model name", {"precise"}, Outcome::Refused, 1, ModelKind::Classic,
         "'precise' does not read as a keyword line: the keyword 'model' is missing before 'precise': write 'model "
         "classic' or 'model precise'"},
        {"a bare model name in capitals", {"  CLASSIC "}, Outcome::Refused, 1, ModelKind::Classic,
         "the keyword 'model' is missing before 'CLASSIC'"},
        {"a model of another name", {"model fast"}, Outcome::Refused, 1, ModelKind::Classic,
         "the model line names 'fast': write 'model classic' or 'model precise' (or leave the line out for the "
         "classic model)"},
        {"the keyword alone", {"  model  "}, Outcome::Refused, 1, ModelKind::Classic, "the model line names no model"},
        {"a value and more", {"model precise please"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'precise please'"},
        {"a comment after the value", {"model precise # E11"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'precise # E11'"},
        {"a keyword line over the limit", {"model precise" + std::string(250, ' ')}, Outcome::Refused, 1,
         ModelKind::Classic, "the line is longer than 254 characters"},
        {"a comment over the limit", {"#" + std::string(300, 'x')}, Outcome::Refused, 1, ModelKind::Classic,
         "the line is longer than 254 characters"},
        // Blocks of several lines: any order, each keyword once.
        {"a repeat, named with both lines", {"model precise", "# the same again", "model precise"}, Outcome::Refused, 3,
         ModelKind::Classic,
         "the keyword 'model' is given twice, in line 1 and in line 3: give each keyword once"},
        {"a repeat naming the other model", {"model classic", "model precise"}, Outcome::Refused, 2,
         ModelKind::Classic, "given twice, in line 1 and in line 2"},
        {"a refused line before a good one", {"model fast", "model precise"}, Outcome::Refused, 1, ModelKind::Classic,
         "names 'fast'"},
        {"comments, blanks and other text around the keyword", {"# fit of E11", "", "notes", "model precise", ""},
         Outcome::Taken, 4, ModelKind::Precise, "warning: kovarin.ini, line 3: not read: 'notes'"},
        {"a keyword line after a blank line", {"", "model precise"}, Outcome::Taken, 2, ModelKind::Precise, ""},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockResult result = ReadBlock(c.lines);
        if (c.outcome == Outcome::Refused) {
            ASSERT_TRUE(result.error.has_value()) << "refused";
            EXPECT_EQ(result.error->Code(), orbitlib::IoInvalidNumber);
            EXPECT_EQ(result.error->File(), "kovarin.ini");
            EXPECT_EQ(result.error->Line(), c.line);
            EXPECT_NE(result.error->Reason().find(c.fragment), std::string::npos) << result.error->Reason();
            std::printf("refused  %-52s line %ld: %s\n", c.name, c.line, result.error->Reason().c_str());
            continue;
        }
        ASSERT_TRUE(result.block.has_value()) << result.error->Reason();
        const SettingsBlock& block = *result.block;
        EXPECT_EQ(block.model.stated, c.outcome == Outcome::Taken);
        if (c.outcome == Outcome::Taken) {
            EXPECT_EQ(block.model.kind, c.kind);
            EXPECT_EQ(block.model.line, c.line);
        }
        if (c.fragment.empty()) {
            EXPECT_TRUE(block.warnings.empty()) << block.warnings.front();
        } else {
            ASSERT_EQ(block.warnings.size(), 1u);
            EXPECT_NE(block.warnings[0].find(c.fragment), std::string::npos) << block.warnings[0];
        }
        std::printf("%-8s %-52s %s\n",
                    c.outcome == Outcome::Taken ? "taken" : c.outcome == Outcome::Skipped ? "skipped" : "not read",
                    c.name, block.warnings.empty() ? "" : block.warnings[0].c_str());
    }
}

// The rule of a keyword line on its own: the first run of letters (any
// case) is the keyword, the keyword and s, or the keyword and one of its
// values, or the whole line is one of its values.
TEST(SettingsBlock, WhatStartsLikeAKeyword) {
    for (const char* line : {"model", "MoDeL x", "model:", "model=precise", "model2", "model_precise", "models",
                             "modelclassic", "precise", " Classic\t"})
        EXPECT_NE(orbitapp::KeywordOfLine(line), nullptr) << line;
    for (const char* line : {"modelling notes", "modeling", "modelsprecise", "precise orbit", "classic model",
                             "a model precise", "", "# model precise", "mode precise", "1 model"})
        EXPECT_EQ(orbitapp::KeywordOfLine(line), nullptr) << line;
}

// The whole settings text: the block is what follows the last list of its
// counts; a text that does not read that far has no block here (the run
// fails at its own place).
TEST(SettingsBlock, FollowsTheLastList) {
    const std::vector<std::string> kovarin = {"title", "elements.txt", "E31", "PE31", "2 fitting", "a.sp3", "a.erp",
                                              "b.sp3", "b.erp", "1 comparison", "c.sp3", "c.erp"};
    const auto Text = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    };
    {
        const SettingsBlock block = orbitapp::ReadSettingsBlockOf(Text(kovarin), "kovarin.ini", "CompareFileCount", 2);
        EXPECT_FALSE(block.model.stated);
        EXPECT_TRUE(block.warnings.empty()) << "a file without a block reads as before";
    }
    {
        std::vector<std::string> lines = kovarin;
        lines.insert(lines.end(), {"", "model precise", "notes"});
        const SettingsBlock block = orbitapp::ReadSettingsBlockOf(Text(lines), "kovarin.ini", "CompareFileCount", 2);
        EXPECT_EQ(block.model.kind, ModelKind::Precise);
        EXPECT_EQ(block.model.line, 14);
        ASSERT_EQ(block.warnings.size(), 1u);
        EXPECT_NE(block.warnings[0].find("kovarin.ini, line 15: not read"), std::string::npos) << block.warnings[0];
    }
    {
        // tessoma: three lines per grid.
        const std::vector<std::string> tessoma = {"title", "", "", "PE31", "1", "a.sp3", "a.erp", "1 grid",
                                                  "2020 3 2 0 0 0", "2020 3 2 1 0 0", "600", "model precise"};
        const SettingsBlock block = orbitapp::ReadSettingsBlockOf(Text(tessoma), "tessoma.ini", "IntervalCount", 3);
        EXPECT_EQ(block.model.line, 12);
    }
    {
        std::vector<std::string> lines = kovarin;
        lines[4] = "x fitting";
        lines.push_back("model fast");
        const SettingsBlock block = orbitapp::ReadSettingsBlockOf(Text(lines), "kovarin.ini", "CompareFileCount", 2);
        EXPECT_FALSE(block.model.stated) << "the count fails first, in the run's own reading";
    }
}

}  // namespace

// The keywords of the fit beside the model: editing and predicted, their
// values, and the model's own choice without them.
TEST(SettingsBlock, EditingAndPredictedKeywords) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<bool> editing;
        bool fitPredicted;
        const char* refusal;  // fragment; empty: taken
    };
    const Case cases[] = {
        {{"model precise"}, std::nullopt, false, ""},
        {{"editing off", "model precise"}, false, false, ""},
        {{"model classic", "editing on", "predicted fit"}, true, true, ""},
        {{"predicted skip"}, std::nullopt, false, ""},
        {{"editing maybe"}, std::nullopt, false,
         "the editing line names 'maybe': write 'editing on' or 'editing off'"},
        {{"predicted"}, std::nullopt, false, "the predicted line names no value"},
        {{"editing on", "editing off"}, std::nullopt, false, "the keyword 'editing' is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        const BlockResult result = ReadBlock(c.lines);
        if (*c.refusal != '\0') {
            ASSERT_TRUE(result.error.has_value());
            EXPECT_NE(result.error->Reason().find(c.refusal), std::string::npos) << result.error->Reason();
            continue;
        }
        ASSERT_TRUE(result.block.has_value()) << result.error->Reason();
        EXPECT_EQ(result.block->editing, c.editing);
        EXPECT_EQ(result.block->fitPredicted, c.fitPredicted);
    }
}

// The time line: the scale named in capitals, as SP3 headers name it; every
// other form refused with 106 naming the file and the line; a line that
// only begins with the word's letters is other text.
TEST(SettingsBlock, TimeKeyword) {
    using orbitlib::TimeSystem;
    struct Case {
        std::vector<std::string> lines;
        TimeSystem system;
        long line;            // of the refusal
        const char* refusal;  // fragment; empty: taken
    };
    const Case cases[] = {
        {{}, TimeSystem::Utc, 0, ""},
        {{"time GPS"}, TimeSystem::Gps, 0, ""},
        {{"model precise", "  time\tGPS  "}, TimeSystem::Gps, 0, ""},
        {{"time UTC"}, TimeSystem::Utc, 0, ""},
        {{"timetable of the grids"}, TimeSystem::Utc, 0, ""},
        {{"time gps"}, TimeSystem::Utc, 1,
         "the time line names 'gps' (the scales are written in capitals, as SP3 headers write them): write 'time "
         "UTC' or 'time GPS' (or leave the line out for UTC)"},
        {{"time TAI"}, TimeSystem::Utc, 1, "the time line names 'TAI': write 'time UTC' or 'time GPS'"},
        {{"# grids in GPS time", "time"}, TimeSystem::Utc, 2, "the time line names no time scale"},
        {{"Time GPS"}, TimeSystem::Utc, 1,
         "'Time GPS' does not read as a keyword line: keywords are written in lower case: write 'time UTC' or "
         "'time GPS'"},
        {{"time: GPS"}, TimeSystem::Utc, 1, "the keyword 'time' is followed by ':' where a blank belongs"},
        {{"timeGPS"}, TimeSystem::Utc, 1, "a blank belongs between the keyword 'time' and 'GPS'"},
        {{"times GPS"}, TimeSystem::Utc, 1, "the keyword is 'time', not 'times'"},
        {{"GPS"}, TimeSystem::Utc, 1, "the keyword 'time' is missing before 'GPS'"},
        {{"time GPS", "time UTC"}, TimeSystem::Utc, 2, "the keyword 'time' is given twice, in line 1 and in line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? std::string("(no line)") : c.lines.back());
        const BlockResult result = ReadBlock(c.lines);
        if (*c.refusal != '\0') {
            ASSERT_TRUE(result.error.has_value());
            EXPECT_EQ(result.error->Code(), orbitlib::IoInvalidNumber);
            EXPECT_EQ(result.error->File(), "kovarin.ini");
            EXPECT_EQ(result.error->Line(), c.line);
            EXPECT_NE(result.error->Reason().find(c.refusal), std::string::npos) << result.error->Reason();
            continue;
        }
        ASSERT_TRUE(result.block.has_value()) << result.error->Reason();
        EXPECT_EQ(result.block->timeSystem, c.system);
    }
}
