// The files for other tools as a user gets them: tessoma and kovarin run on
// the bundled example in a scratch directory; the SP3, CSV and JSON files
// read by an independent Python reader (tests/apps/analyst/check_files.py:
// its own SP3 parser, the csv module, pandas when installed); the summary
// at the end of the console; the SP3 file read back by the project's SP3
// reader; progress only on a terminal; the formal standard deviations against the
// actual errors of the fitted state, with the truth the example was
// generated from (build/make_example prints it).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/io/format.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using orbitlib::Real;
using orbittest::Lines;
using orbittest::Scratch;
using orbittest::Text;

using orbittest::ExampleDir;

using orbittest::CopyExample;

// The Python 3 of the independent readers, quoted for the shell.
std::string Python() {
    std::string quoted = "'";
    quoted += ORBIT_TEST_PYTHON;
    quoted += "'";
    return quoted;
}
bool HavePython() {
    const std::string command = Python() + " -c 'import csv, json' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The Python reader on dir; its report goes to the test's output.
int RunReader(const fs::path& dir, const std::string& mode = "") {
    const std::string command = Python() + " '" + std::string(ORBIT_SOURCE_DIR) + "/tests/apps/analyst/check_files.py' '" +
                                dir.string() + "' " + mode + " 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The lines from the summary heading to the end of the console.
std::vector<std::string> SummaryOf(const std::string& console) {
    const std::vector<std::string> lines = Lines(console);
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind(" summary of the run", 0) == 0) return {lines.begin() + static_cast<long>(k), lines.end()};
    return {};
}

// name -> (value, standard deviation) from the parameter lines of a JSON
// summary.
std::map<std::string, std::pair<Real, Real>> Parameters(const std::string& json) {
    std::map<std::string, std::pair<Real, Real>> out;
    for (const std::string& line : Lines(json)) {
        const auto name = line.find("{\"name\": \"");
        const auto value = line.find("\"value\": ");
        const auto sigma = line.find("\"standard_deviation\": ");
        if (name == std::string::npos || value == std::string::npos || sigma == std::string::npos) continue;
        const std::string key = line.substr(name + 10, line.find('"', name + 10) - name - 10);
        out[key] = {std::strtold(line.c_str() + value + 9, nullptr), std::strtold(line.c_str() + sigma + 22, nullptr)};
    }
    return out;
}

TEST(AnalystFiles, TheBundledExampleReadByOtherTools) {
    Scratch scratch("analyst_example");
    CopyExample(scratch.Path());
    for (const char* program : {"tessoma", "kovarin"}) {
        const orbittest::ProcessOutcome run = orbittest::RunProgram(scratch.Path(), program);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "") << "no progress on standard error that is not a terminal";
        const std::vector<std::string> summary = SummaryOf(run.console);
        ASSERT_GE(summary.size(), 6u) << "the summary ends the console";
        EXPECT_EQ(summary[1], " object E31, SP3 pattern PE31, model classic");
        EXPECT_EQ(summary.back().rfind(" files: ", 0), 0u) << summary.back();
        EXPECT_EQ(Lines(run.console).back(), summary.back());
    }
    // The SP3 file read back by the project's SP3 reader gives the TRS
    // positions of the CSV (the grid epochs as named, not the epochs of
    // xyz.tmp that the report's table shows) to its last (sixth) decimal.
    {
        orbittest::InDirectory here(scratch.Path());
        std::ostringstream console;
        orbitlib::TextWriter report("readback.prt", orbitlib::TextWriter::Mode::Create);
        const orbitlib::OutputContext out{console, report};
        ASSERT_EQ(orbitlib::LoadSp3Positions(1, "PE31", "tessoma.sp3", "", out, "readback.tmp").size(), 24u);
        report.Close();
    }
    std::vector<std::array<Real, 3>> table;
    const std::vector<std::string> csv = Lines(Text(scratch.Path() / "tessoma.csv"));
    for (std::size_t i = 1; i < csv.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream row(csv[i]);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        std::array<Real, 3> p{};
        ASSERT_GE(fields.size(), 11u) << csv[i];
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(orbitlib::ParseReal(fields[8 + c], p[c])) << csv[i];
        table.push_back(p);
    }
    const std::vector<std::string> readBack = Lines(Text(scratch.Path() / "readback.tmp"));
    ASSERT_EQ(table.size(), 24u);
    ASSERT_EQ(readBack.size(), 2u + table.size());
    for (std::size_t k = 0; k < table.size(); ++k) {
        std::istringstream in(readBack[k + 2]);
        Real epoch, x[3];
        in >> epoch >> x[0] >> x[1] >> x[2];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(double(x[c]), double(table[k][c]), 0.5e-6 + 1e-9) << readBack[k + 2];
    }

    if (!HavePython()) GTEST_SKIP() << "python3 not installed: the independent reader is skipped";
    EXPECT_EQ(RunReader(scratch.Path()), 0);
}

TEST(AnalystFiles, ProgressOnlyOnATerminal) {
    // Standard error on a pseudo-terminal gets the progress; the console is
    // the console of a run without a terminal, byte for byte.
    if (!HavePython()) GTEST_SKIP() << "python3 not installed: the pseudo-terminal is made by Python";
    Scratch scratch("analyst_progress");
    CopyExample(scratch.Path());
    const orbittest::ProcessOutcome plain = orbittest::RunProgram(scratch.Path(), "tessoma");
    ASSERT_EQ(plain.status, 0);
    const std::string command = Python() + " '" + std::string(ORBIT_SOURCE_DIR) +
                                "/tests/apps/analyst/progress_on_terminal.py' '" + orbittest::Binary("tessoma") +
                                "' '" + scratch.Path().string() + "' >'" + (scratch.Path() / "terminal.txt").string() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string terminal = Text(scratch.Path() / "terminal.txt");
    EXPECT_NE(terminal.find("tessoma: fit iteration 4 of 4, pass 8 of 8"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("tessoma: table epoch 1, 2020-03-02T00:00:00.000Z"), std::string::npos) << terminal;
    EXPECT_EQ(Text(scratch.Path() / "console.txt"), plain.console);
}

TEST(AnalystFiles, VelocitiesAreTheRateOfThePositions) {
    // A grid of 30 s over 10 minutes: the velocities of the CSV against the
    // rate of the polynomial through five of its positions, and the SP3
    // file of the same epochs.
    Scratch scratch("analyst_fine");
    CopyExample(scratch.Path());
    std::vector<std::string> ini = Lines(Text(ExampleDir() / "tessoma.ini"));
    ini.resize(7);
    for (const char* line : {"1              time grids", "2020  3  2  0  0  0", "2020  3  2  0 10  0", "30"})
        ini.push_back(line);
    orbittest::WriteLines(scratch.Path() / "tessoma.ini", ini);
    const orbittest::ProcessOutcome run = orbittest::RunProgram(scratch.Path(), "tessoma");
    ASSERT_EQ(run.status, 0) << run.errors;
    if (!HavePython()) GTEST_SKIP() << "python3 not installed: the independent reader is skipped";
    EXPECT_EQ(RunReader(scratch.Path(), "fine"), 0);
}

TEST(AnalystFiles, GridsOfTwoStepsGiveNoSp3File) {
    // One SP3 file has one epoch interval: two grids of 600 s and 900 s get
    // the CSV and a note in the summary instead.
    Scratch scratch("analyst_uneven");
    CopyExample(scratch.Path());
    std::vector<std::string> ini = Lines(Text(ExampleDir() / "tessoma.ini"));
    ini.resize(7);
    for (const char* line : {"2              time grids", "2020  3  2  0  0  0", "2020  3  2  1  0  0", "600",
                             "2020  3  2  2  0  0", "2020  3  2  3  0  0", "900"})
        ini.push_back(line);
    orbittest::WriteLines(scratch.Path() / "tessoma.ini", ini);
    const orbittest::ProcessOutcome run = orbittest::RunProgram(scratch.Path(), "tessoma");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(fs::exists(scratch.Path() / "tessoma.sp3"));
    EXPECT_EQ(Lines(Text(scratch.Path() / "tessoma.csv")).size(), 1u + 7u + 5u);
    EXPECT_NE(run.console.find(" note: no tessoma.sp3: the step from 2020-03-02T01:00:00.000Z to "
                               "2020-03-02T02:00:00.000Z is 3600.000 s, not the 600.000 s of the first step"),
              std::string::npos)
        << run.console;
    EXPECT_NE(Text(scratch.Path() / "tessoma.json").find("\"notes\": [\n    \"no tessoma.sp3"), std::string::npos);
}

TEST(AnalystFiles, FormalStandardDeviationsAreTheSizeOfTheActualErrors) {
    // The generator of the example prints the true CRS state at the fit
    // epoch; its files must be the bundled ones, so that this truth is the
    // example's.
    Scratch scratch("analyst_truth");
    const fs::path generated = scratch.Path() / "generated";
    std::string command = "'";
    command += orbittest::Binary("make_example");
    command += "' '" + generated.string();
    command += "' >'" + (scratch.Path() / "truth.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"elements.txt", "exm0301.erp", "exm0301.sp3", "exm0302.sp3"})
        ASSERT_EQ(Text(generated / name), Text(ExampleDir() / name)) << name << " is not the generator's";
    std::map<std::string, Real> truth;
    for (const std::string& line : Lines(Text(scratch.Path() / "truth.txt"))) {
        const auto at = line.find("CRS: x y z ");
        if (line.rfind("true state", 0) == 0 && at != std::string::npos) {
            std::istringstream in(line.substr(at + 11));
            std::string unit, names;
            Real v[6];
            in >> v[0] >> v[1] >> v[2] >> unit >> names >> names >> names >> v[3] >> v[4] >> v[5];
            const char* keys[] = {"x", "y", "z", "vx", "vy", "vz"};
            for (int k = 0; k < 6; ++k) truth[keys[k]] = v[k];
        }
        if (line.rfind("true ReflectionCoefficient ", 0) == 0)
            truth["ReflectionCoefficient"] = std::strtold(line.c_str() + 27, nullptr);
    }
    ASSERT_EQ(truth.size(), 7u) << Text(scratch.Path() / "truth.txt");

    const fs::path run = scratch.Path() / "run";
    fs::create_directory(run);
    CopyExample(run);
    ASSERT_EQ(orbittest::RunProgram(run, "kovarin").status, 0);
    const auto fitted = Parameters(Text(run / "kovarin.json"));
    Real sum = 0;
    int n = 0;
    for (const auto& [name, value] : truth) {
        ASSERT_EQ(fitted.count(name), 1u) << name;
        const auto [estimate, sigma] = fitted.at(name);
        const Real z = (estimate - value) / sigma;
        std::printf("[ sigma    ] %-22s error %+.3Le, formal sigma %.3Le, ratio %+.2Lf\n", name.c_str(),
                    estimate - value, sigma, z);
        EXPECT_GT(sigma, 0.0L) << name;
        EXPECT_LT(std::fabs(z), 4.5L) << name << ": the error is far beyond its formal sigma";
        sum += z * z;
        ++n;
    }
    const Real rms = std::sqrt(sum / n);
    std::printf("[ sigma    ] RMS of error / sigma over %d parameters: %.2Lf\n", n, rms);
    EXPECT_GT(rms, 0.25L) << "the formal sigmas are far larger than the errors";
    EXPECT_LT(rms, 2.5L) << "the formal sigmas are far smaller than the errors";
}

}  // namespace
