// Helpers of the kovarin process tests: a scratch working directory, the
// built program started there as a user starts it, and the figures read
// back from its report kovarin.prt.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace kovarintest {

namespace fs = std::filesystem;
using orbitlib::Real;

// A fresh scratch directory, removed again at the end of the test.
class Scratch {
public:
    explicit Scratch(const std::string& name = "kovarin") : dir_(orbittest::ScratchDirectory(name)) {}
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        fs::remove(Capture(".console"), ignored);
        fs::remove(Capture(".errors"), ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& Dir() const { return dir_; }
    // Where a run's console and error output go: beside the directory, so
    // that the directory holds only what the program leaves.
    fs::path Capture(const std::string& suffix) const { return fs::path(dir_.string() + suffix); }

private:
    fs::path dir_;
};

using orbittest::Binary;
using orbittest::Lines;
using orbittest::Text;
using orbittest::WriteLines;

// The names of the files in a directory.
inline std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

struct RunOutcome {
    int status = -1;
    std::string console;
    std::string errors;
    std::vector<std::string> report;
};

// kovarin started without arguments in dir, without standard input.
inline RunOutcome RunKovarin(const Scratch& scratch) {
    const std::string command = "cd '" + scratch.Dir().string() + "' && '" + Binary("kovarin") + "' >'" +
                                scratch.Capture(".console").string() + "' 2>'" +
                                scratch.Capture(".errors").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    RunOutcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.console = Text(scratch.Capture(".console"));
    run.errors = Text(scratch.Capture(".errors"));
    run.report = Lines(Text(scratch.Dir() / "kovarin.prt"));
    return run;
}

inline bool StartsWith(const std::string& line, const std::string& start) { return line.rfind(start, 0) == 0; }

// Index of the first line at or after from that starts with start, or -1.
inline long Find(const std::vector<std::string>& lines, const std::string& start, long from = 0) {
    for (long i = from; i < static_cast<long>(lines.size()); ++i)
        if (StartsWith(lines[static_cast<std::size_t>(i)], start)) return i;
    return -1;
}

inline std::vector<Real> Numbers(const std::string& text) {
    std::vector<Real> values;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const Real v = std::strtold(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0') values.push_back(v);
    }
    return values;
}

// One line of the comparison table.
struct ComparisonRow {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    Real second = 0.0L;
    Real d[3] = {0.0L, 0.0L, 0.0L};  // predicted - observed, m
};

// The figures of a report.
struct ReportFigures {
    std::vector<Real> rms;                   // "RMS error in metr" per iteration, m
    std::vector<std::vector<Real>> states;   // "after improving" per iteration: x, y, z km, vx, vy, vz km/s
    std::vector<Real> reflection;            // the reflection coefficient per iteration, km/s^2
    std::vector<Real> lastCorrections;       // the corrections of the last iteration: 3 km, 3 km/s
    long comparisonHeading = -1;             // line of the comparison heading
    std::vector<ComparisonRow> comparison;
};

inline ReportFigures ReadFigures(const std::vector<std::string>& report) {
    ReportFigures f;
    for (std::size_t i = 0; i < report.size(); ++i) {
        const std::string& line = report[i];
        if (StartsWith(line, "  RMS error in metr")) {
            const auto v = Numbers(line);
            if (!v.empty()) f.rms.push_back(v.back());
        } else if (line == " position and velosity" && i + 6 < report.size()) {
            std::vector<Real> state(6);
            for (int k = 0; k < 3; ++k) {
                const auto v = Numbers(report[i + 2 + static_cast<std::size_t>(k)]);
                if (v.size() == 3) {
                    state[static_cast<std::size_t>(k)] = v[1];
                    state[static_cast<std::size_t>(k) + 3] = v[2];
                }
            }
            f.states.push_back(state);
            const auto r = Numbers(report[i + 6]);
            if (!r.empty()) f.reflection.push_back(r.front());
        } else if (line == " corrections to position and velosity" && i + 2 < report.size()) {
            f.lastCorrections = Numbers(report[i + 1]);
            const auto v = Numbers(report[i + 2]);
            f.lastCorrections.insert(f.lastCorrections.end(), v.begin(), v.end());
        } else if (line == " to prognoz and to compare positions in metr") {
            f.comparisonHeading = static_cast<long>(i);
        } else if (f.comparisonHeading >= 0 && line.size() > 2 && line.substr(line.size() - 2) == " m") {
            const auto v = Numbers(line.substr(0, line.size() - 2));
            if (v.size() != 9) continue;
            ComparisonRow row;
            row.year = static_cast<int>(v[0]);
            row.month = static_cast<int>(v[1]);
            row.day = static_cast<int>(v[2]);
            row.hour = static_cast<int>(v[3]);
            row.minute = static_cast<int>(v[4]);
            row.second = v[5];
            for (int k = 0; k < 3; ++k) row.d[k] = v[6 + static_cast<std::size_t>(k)];
            f.comparison.push_back(row);
        }
    }
    return f;
}

// Largest |dX|, |dY|, |dZ| and the RMS of the 3-D difference over the rows
// of one day.
struct DayFigures {
    int rows = 0;
    Real largest[3] = {0.0L, 0.0L, 0.0L};
    Real rms3d = 0.0L;
    Real max3d = 0.0L;
};

// The figures of the rows first .. first + count - 1 (one comparison file).
inline DayFigures Rows(const std::vector<ComparisonRow>& rows, std::size_t first, std::size_t count) {
    DayFigures f;
    Real sum = 0.0L;
    for (std::size_t i = first; i < first + count && i < rows.size(); ++i) {
        const ComparisonRow& r = rows[i];
        ++f.rows;
        Real s = 0.0L;
        for (int k = 0; k < 3; ++k) {
            f.largest[k] = std::fmax(f.largest[k], std::fabs(r.d[k]));
            s += r.d[k] * r.d[k];
        }
        sum += s;
        f.max3d = std::fmax(f.max3d, std::sqrt(s));
    }
    if (f.rows > 0) f.rms3d = std::sqrt(sum / f.rows);
    return f;
}

// The figures of the rows of one calendar day (UTC).
inline DayFigures Day(const std::vector<ComparisonRow>& rows, int year, int month, int day) {
    std::vector<ComparisonRow> of;
    for (const auto& r : rows)
        if (r.year == year && r.month == month && r.day == day) of.push_back(r);
    return Rows(of, 0, of.size());
}

// |position change| (m) and |velocity change| (m/s) between the states after
// two iterations.
inline Real PositionChange(const std::vector<Real>& a, const std::vector<Real>& b) {
    return 1000.0L * std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2]));
}
inline Real VelocityChange(const std::vector<Real>& a, const std::vector<Real>& b) {
    return 1000.0L * std::sqrt((a[3] - b[3]) * (a[3] - b[3]) + (a[4] - b[4]) * (a[4] - b[4]) +
                               (a[5] - b[5]) * (a[5] - b[5]));
}

}  // namespace kovarintest
