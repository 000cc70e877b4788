// The two tuning knobs change nothing but the speed: kovarin and tessoma run
// as a user runs them, once with ORBIT_ENV_CACHE=0 ORBIT_THREADS=1 (every
// evaluation of the force model computed afresh, all on one thread, nothing
// computed ahead) and once per other setting (one, three and eight threads,
// the time environments shared or not, and the defaults: the fit's passes
// side by side, the look-ahead of the fit, the prediction and the table on
// the pool), and must write the same report, the same console output, the
// same error line and the same exit status, byte for byte.  On the bundled
// example and, when it is there, on the real data; and on runs that fail
// part-way through the prediction or the table, while the look-ahead is
// busy ahead of the failing epoch.  The runs of a case go side by side; the
// unshared one sets the time (some twenty seconds).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

using orbittest::Binary;
using orbittest::Text;
using orbittest::WriteLines;

struct Outcome {
    int status = -1;
    std::string console;
    std::string errors;
    std::string report;
    std::string files;  // the JSON summary and the CSV table (the deviations in them)
};

// The program in dir, with the knobs given as shell assignments ("" for the
// defaults; any setting of the caller's environment is removed first).
Outcome Run(const std::string& program, const fs::path& dir, const std::string& knobs) {
    const std::string command = "cd '" + dir.string() + "' && unset ORBIT_THREADS ORBIT_ENV_CACHE && " + knobs + " '" +
                                Binary(program) + "' >console.out 2>errors.out </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.console = Text(dir / "console.out");
    outcome.errors = Text(dir / "errors.out");
    outcome.report = Text(dir / (program + ".prt"));
    for (const char* ending : {".json", ".csv"})
        if (fs::exists(dir / (program + ending))) outcome.files += Text(dir / (program + ending));
    return outcome;
}

// The settings compared with the literal run: threads 1, 3 and 8 with the
// environments shared, 8 without, and the defaults.
const char* const Reference = "ORBIT_ENV_CACHE=0 ORBIT_THREADS=1";
const char* const Settings[] = {"ORBIT_THREADS=1", "ORBIT_THREADS=3", "ORBIT_THREADS=8",
                                "ORBIT_THREADS=8 ORBIT_ENV_CACHE=0", ""};

// What a case expects of the literal run.
struct Expectation {
    int status = 0;             // its exit status
    std::string errorContains;  // for a failing run: a piece of its error line
};

// Copies the inputs into one working directory per setting, writes the
// settings file into each, runs the program every way side by side and
// compares.
void ExpectSameBytes(const std::string& program, const fs::path& source, const std::vector<std::string>& files,
                     const std::vector<std::string>& settings, const Expectation& expected = {}) {
    const fs::path scratch = orbittest::ScratchDirectory("speed_" + program);
    std::vector<std::string> knobs{Reference};
    for (const char* setting : Settings) knobs.push_back(setting);
    std::vector<std::future<Outcome>> runs;
    for (std::size_t k = 0; k < knobs.size(); ++k) {
        const fs::path dir = scratch / ("run" + std::to_string(k));
        fs::create_directories(dir);
        for (const std::string& name : files) fs::copy_file(source / name, dir / name);
        if (!settings.empty()) WriteLines(dir / (program + ".ini"), settings);
        runs.push_back(std::async(std::launch::async, [program, dir, k, &knobs] { return Run(program, dir, knobs[k]); }));
    }
    std::vector<Outcome> outcomes;
    for (auto& run : runs) outcomes.push_back(run.get());

    const Outcome& slow = outcomes.front();
    ASSERT_EQ(slow.status, expected.status) << program << " without sharing:\n" << slow.console << slow.errors;
    // The classic model runs its four iterations, the precise model until
    // its corrections settle.
    EXPECT_TRUE(slow.console.find("iteration number   4") != std::string::npos ||
                slow.console.find(" the fit converged after") != std::string::npos)
        << "the fit ran to its end";
    if (expected.status == 0) {
        EXPECT_GT(slow.report.size(), 1000u) << "a whole report";
        EXPECT_TRUE(slow.errors.empty()) << slow.errors;
    } else {
        EXPECT_NE(slow.errors.find(expected.errorContains), std::string::npos) << slow.errors;
    }
    for (std::size_t k = 1; k < outcomes.size(); ++k) {
        const Outcome& fast = outcomes[k];
        const std::string how = "'" + knobs[k] + "' against '" + Reference + "'";
        EXPECT_EQ(fast.status, slow.status) << how;
        EXPECT_TRUE(fast.report == slow.report) << program << ".prt differs, " << how;
        EXPECT_TRUE(fast.console == slow.console) << "the console output differs, " << how;
        EXPECT_TRUE(fast.files == slow.files) << program << ".json or " << program << ".csv differs, " << how;
        EXPECT_TRUE(fast.errors == slow.errors) << "the error line differs, " << how << ":\n" << fast.errors;
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

const std::vector<std::string> ExampleFiles = {"elements.txt", "exm0301.erp", "exm0301.sp3", "exm0302.sp3",
                                               "kovarin.ini", "tessoma.ini"};
const std::vector<std::string> RealFiles = {"tum17124.sp3", "tum17125.sp3", "tum17126.sp3", "igs17127.erp",
                                            "tle_gnss_121101.txt"};

using orbittest::ExampleDir;

}  // namespace

TEST(SpeedIdentity, KovarinOnTheBundledExample) { ExpectSameBytes("kovarin", ExampleDir(), ExampleFiles, {}); }

TEST(SpeedIdentity, TessomaOnTheBundledExample) { ExpectSameBytes("tessoma", ExampleDir(), ExampleFiles, {}); }

// The comparison list ends with the fitting day, whose first epoch precedes
// the last epoch of the day before it: the run stops there, after the
// comparison lines of the first file, with the prediction and the rotations
// of the epochs computed ahead of it.
TEST(SpeedIdentity, KovarinStoppedPartWayThroughThePrediction) {
    ExpectSameBytes("kovarin", ExampleDir(), ExampleFiles,
                    {"kovarin: fit 2020-03-01, compare 03-02, then 03-01 again (out of order)", "elements.txt", "E31",
                     "PE31", "1              fitting SP3 files", "exm0301.sp3", "exm0301.erp",
                     "2              comparison SP3 files", "exm0302.sp3", "exm0301.erp", "exm0301.sp3",
                     "exm0301.erp"},
                    {1, "the comparison epochs must be in time order"});
}

// The comparison list begins with the fitting day: its epochs take their
// rotations to the TRS from those the fit formed, the next day's are formed
// ahead.
TEST(SpeedIdentity, KovarinComparedOnItsFittingDayToo) {
    ExpectSameBytes("kovarin", ExampleDir(), ExampleFiles,
                    {"kovarin: fit 2020-03-01, compare 03-01 and 03-02", "elements.txt", "E31", "PE31",
                     "1              fitting SP3 files", "exm0301.sp3", "exm0301.erp",
                     "2              comparison SP3 files", "exm0301.sp3", "exm0301.erp", "exm0302.sp3",
                     "exm0301.erp"});
}

// The second grid lies two years on: the table stops there, after the lines
// of the first grid, with the time environments and the rotations of the
// grid epochs computed ahead of it.
TEST(SpeedIdentity, TessomaStoppedPartWayThroughTheTable) {
    ExpectSameBytes("tessoma", ExampleDir(), ExampleFiles,
                    {"tessoma: fit 2020-03-01, tabulate 03-02 every 10 minutes, then 2022", "elements.txt", "E31",
                     "PE31", "1              fitting SP3 files", "exm0301.sp3", "exm0301.erp", "2              time grids",
                     "2020  3  2  0  0  0", "2020  3  2 23 50  0", "600", "2022  3  2  0  0  0",
                     "2022  3  2  1  0  0", "600"},
                    {1, "the propagation covers at most a year"});
}

TEST(SpeedIdentity, KovarinOnTheRealData) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "no real data in ../shared/data";
    ExpectSameBytes("kovarin", data, RealFiles,
                    {"kovarin: Galileo E11, fit 2012-11-01, compare 11-02 and 11-03", "tle_gnss_121101.txt", "E11",
                     "PE11", "1              fitting SP3 files", "tum17124.sp3", "igs17127.erp",
                     "2              comparison SP3 files", "tum17125.sp3", "igs17127.erp", "tum17126.sp3",
                     "igs17127.erp"});
}

TEST(SpeedIdentity, TessomaOnTheRealData) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "no real data in ../shared/data";
    ExpectSameBytes("tessoma", data, RealFiles,
                    {"tessoma: Galileo E11, fit 2012-11-01, tabulate 11-02 every 20 minutes", "tle_gnss_121101.txt",
                     "E11", "PE11", "1              fitting SP3 files", "tum17124.sp3", "igs17127.erp",
                     "1              time grids", "2012 11  2  0  0  0", "2012 11  2 23 40  0", "1200"});
}

TEST(SpeedIdentity, KovarinWithThePreciseModelOnTheRealData) {
    const fs::path data = orbittest::SharedData();
    if (data.empty()) GTEST_SKIP() << "no real data in ../shared/data";
    ExpectSameBytes("kovarin", data, RealFiles,
                    {"kovarin: Galileo E11, fit 2012-11-01, compare 11-02 and 11-03", "tle_gnss_121101.txt", "E11",
                     "PE11", "1              fitting SP3 files", "tum17124.sp3", "igs17127.erp",
                     "2              comparison SP3 files", "tum17125.sp3", "igs17127.erp", "tum17126.sp3",
                     "igs17127.erp", "model precise"});
}
