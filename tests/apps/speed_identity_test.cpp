// The two tuning knobs change nothing but the speed: kovarin and tessoma run
// as a user runs them, once with ORBIT_ENV_CACHE=0 ORBIT_THREADS=1 (every
// evaluation of the force model computed afresh, all on one thread) and once
// with the defaults (shared time environments, the fit's passes side by side
// on the machine's threads), must write the same report and the same console
// output, byte for byte.  On the bundled example and, when it is there, on
// the real data.  The two runs of a case go side by side; the unshared one
// sets the time (some twenty seconds).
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
    std::string report;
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
    outcome.report = Text(dir / (program + ".prt"));
    return outcome;
}

// Copies the inputs into two working directories, writes the settings into
// each, runs the program both ways side by side and compares.
void ExpectSameBytes(const std::string& program, const fs::path& source, const std::vector<std::string>& files,
                     const std::vector<std::string>& settings) {
    const fs::path scratch = orbittest::ScratchDirectory("speed_" + program);
    const fs::path unshared = scratch / "unshared";
    const fs::path defaults = scratch / "defaults";
    for (const fs::path& dir : {unshared, defaults}) {
        fs::create_directories(dir);
        for (const std::string& name : files) fs::copy_file(source / name, dir / name);
        if (!settings.empty()) WriteLines(dir / (program + ".ini"), settings);
    }
    auto first = std::async(std::launch::async,
                            [&] { return Run(program, unshared, "ORBIT_ENV_CACHE=0 ORBIT_THREADS=1"); });
    const Outcome fast = Run(program, defaults, "");
    const Outcome slow = first.get();

    ASSERT_EQ(slow.status, 0) << program << " without sharing failed:\n" << slow.console;
    ASSERT_EQ(fast.status, 0) << program << " with the defaults failed:\n" << fast.console;
    EXPECT_GT(slow.report.size(), 1000u) << "a whole report";
    EXPECT_NE(slow.console.find("iteration number   4"), std::string::npos) << "the fit ran to its end";
    EXPECT_TRUE(fast.report == slow.report) << program << ".prt differs between the two runs";
    EXPECT_TRUE(fast.console == slow.console) << "the console output differs between the two runs";
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

const std::vector<std::string> ExampleFiles = {"elements.txt", "exm0301.erp", "exm0301.sp3", "exm0302.sp3",
                                               "kovarin.ini", "tessoma.ini"};
const std::vector<std::string> RealFiles = {"tum17124.sp3", "tum17125.sp3", "tum17126.sp3", "igs17127.erp",
                                            "tle_gnss_121101.txt"};

fs::path Examples() { return fs::path(ORBIT_SOURCE_DIR) / "examples"; }

}  // namespace

TEST(SpeedIdentity, KovarinOnTheBundledExample) { ExpectSameBytes("kovarin", Examples(), ExampleFiles, {}); }

TEST(SpeedIdentity, TessomaOnTheBundledExample) { ExpectSameBytes("tessoma", Examples(), ExampleFiles, {}); }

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
