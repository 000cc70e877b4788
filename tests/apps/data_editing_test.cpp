// Data editing and the SP3 flags in whole kovarin runs on the shared real
// data: a day of E12 with one position moved by 100 m, and with one epoch
// in twenty moved by 1 to 50 m, fits and predicts as the clean day does and
// names the moved epochs; the clean day loses no epoch.  A position flagged
// as a prediction is not fitted; one flagged as a manoeuvre ends the run with
// the fit-failed verdict naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/kovarin_report.h"

namespace {

using namespace kovarintest;
using orbittest::FileLines;
using orbittest::Text;

const char* const DataFiles[] = {"tle_gnss_121101.txt", "tum17124.sp3", "tum17125.sp3", "igs17127.erp"};

std::vector<std::string> Settings(const std::string& model) {
    return {"editing E12",  "tle_gnss_121101.txt", "E12",          "PE12", "1  fitting", "tum17124.sp3",
            "igs17127.erp", "1  comparison",       "tum17125.sp3", "igs17127.erp", "model " + model};
}

// The indexes (from 0) of the PE12 position lines of a file's lines.
std::vector<std::size_t> PositionLines(const std::vector<std::string>& lines) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("PE12", 0) == 0) found.push_back(i);
    return found;
}

// A position line with its coordinates moved by d (km), in the columns of
// the format.
std::string Moved(const std::string& line, const Real d[3]) {
    std::string out = line.substr(0, 4);
    for (int k = 0; k < 3; ++k) {
        const Real value = std::stold(line.substr(4 + 14 * static_cast<std::size_t>(k), 14)) + d[k];
        char field[32];
        std::snprintf(field, sizeof field, "%14.6Lf", value);
        out += field;
    }
    return out + line.substr(46);
}

// The line padded to 80 columns with flag in column `column`.
std::string Flagged(std::string line, std::size_t column, char flag) {
    line.resize(80, ' ');
    line[column - 1] = flag;
    return line;
}

// The number after "key": in the JSON text.
long JsonCount(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return -1;
    return std::stol(json.substr(at + key.size() + 4));
}

long Occurrences(const std::string& text, const std::string& what) {
    long n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Case {
    const char* name;
    std::string model;
    std::vector<std::pair<std::size_t, std::string>> changed;  // position-line index, new line
};

}  // namespace

TEST(DataEditing, DisplacedPositionsAreEditedAndFlaggedOnesLeftOut) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "the shared real data are not present";
    const std::vector<std::string> day = FileLines(data / "tum17124.sp3");
    const std::vector<std::size_t> at = PositionLines(day);
    ASSERT_EQ(at.size(), 288u);

    std::vector<Case> cases;
    cases.push_back({"clean", "precise", {}});
    const Real hundred[3] = {0.1L, 0.0L, 0.0L};
    cases.push_back({"one X moved by 100 m", "precise", {{100, Moved(day[at[100]], hundred)}}});
    Case many{"one epoch in twenty moved by 1 to 50 m", "precise", {}};
    for (std::size_t k = 0; k < 14; ++k) {
        const std::size_t i = 7 + 20 * k;
        const Real metres = 1.0L + 49.0L * static_cast<Real>(k) / 13.0L;
        const Real u[3] = {std::cos(0.7L * i), std::sin(0.7L * i), std::cos(1.3L * i)};
        const Real length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const Real d[3] = {u[0] * metres / 1000.0L / length, u[1] * metres / 1000.0L / length,
                           u[2] * metres / 1000.0L / length};
        many.changed.push_back({i, Moved(day[at[i]], d)});
    }
    cases.push_back(many);
    cases.push_back({"a prediction flag", "classic", {{50, Flagged(day[at[50]], 80, 'P')}}});
    cases.push_back({"a manoeuvre flag", "classic", {{60, Flagged(day[at[60]], 79, 'M')}}});

    std::vector<std::unique_ptr<Scratch>> scratch;
    for (const Case& c : cases) {
        scratch.push_back(std::make_unique<Scratch>(std::string("editing_") + std::to_string(scratch.size())));
        for (const char* name : DataFiles) fs::copy_file(data / name, scratch.back()->Dir() / name);
        std::vector<std::string> lines = day;
        for (const auto& [index, line] : c.changed) lines[at[index]] = line;
        WriteLines(scratch.back()->Dir() / "tum17124.sp3", lines);
        WriteLines(scratch.back()->Dir() / "kovarin.ini", Settings(c.model));
    }
    std::vector<RunOutcome> runs(cases.size());
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < cases.size(); ++i)
            threads.emplace_back([&runs, &scratch, i] { runs[i] = RunKovarin(*scratch[i]); });
        for (auto& t : threads) t.join();
    }

    // The precise fits: the clean day's figures, within 10 % with the moved
    // positions, each moved epoch named as edited.
    const ReportFigures clean = ReadFigures(runs[0].report);
    ASSERT_EQ(runs[0].status, 0) << runs[0].errors;
    ASSERT_FALSE(clean.rms.empty());
    const Real cleanNextDay = Rows(clean.comparison, 0, 288u).rms3d;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        const RunOutcome& run = runs[i];
        ASSERT_EQ(run.status, 0) << run.errors;
        const ReportFigures f = ReadFigures(run.report);
        ASSERT_FALSE(f.rms.empty());
        const Real nextDay = Rows(f.comparison, 0, 288u).rms3d;
        std::printf("%-42s fit RMS %.4Lf m, next day 3-D RMS %.3Lf m\n", cases[i].name, f.rms.back(), nextDay);
        EXPECT_NEAR(static_cast<double>(f.rms.back()), static_cast<double>(clean.rms.back()),
                    0.1 * static_cast<double>(clean.rms.back()));
        EXPECT_NEAR(static_cast<double>(nextDay), static_cast<double>(cleanNextDay), 0.1 * static_cast<double>(cleanNextDay));
        const std::string json = Text(scratch[i]->Dir() / "kovarin.json");
        const long moved = static_cast<long>(cases[i].changed.size());
        EXPECT_EQ(JsonCount(json, "points_used"), 3 * (288 - moved));
        EXPECT_EQ(Occurrences(json, "\"residual_m\""), moved) << json;
        EXPECT_NE(json.find("\"converged\": true"), std::string::npos);
        const std::vector<std::string> csv = FileLines(scratch[i]->Dir() / "kovarin_residuals.csv");
        ASSERT_EQ(csv.size(), 289u);
        long named = 0;
        for (const std::string& row : csv)
            if (row.find(",residual above the editing threshold") != std::string::npos) ++named;
        EXPECT_EQ(named, moved) << "the residual CSV names the edited epochs";
        for (const auto& [index, line] : cases[i].changed) {
            const std::string utc = csv[1 + index].substr(0, 24);
            EXPECT_NE(json.find("\"epoch\": \"" + utc + "\""), std::string::npos) << utc << " is named";
        }
    }

    // The flags: a prediction is not fitted; a manoeuvre fails the fit.
    const RunOutcome& predicted = runs[3];
    ASSERT_EQ(predicted.status, 0) << predicted.errors;
    EXPECT_NE(predicted.console.find("is a prediction (P in column 80 of line"), std::string::npos);
    EXPECT_NE(predicted.console.find("number of points   861"), std::string::npos) << "287 positions fitted";
    const RunOutcome& manoeuvre = runs[4];
    EXPECT_EQ(manoeuvre.status, 1);
    EXPECT_NE(manoeuvre.errors.find("the fit failed: a manoeuvre is flagged inside the fit span, at epoch 2012 11  1  5  0"),
              std::string::npos)
        << manoeuvre.errors;
    ASSERT_FALSE(manoeuvre.report.empty());
    EXPECT_EQ(manoeuvre.report.back().rfind(" the fit failed: a manoeuvre", 0), 0u) << manoeuvre.report.back();
}
