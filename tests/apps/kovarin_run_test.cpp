// kovarin on the bundled example, run as a user runs it: the generated
// Galileo-like object E31 (examples/, written by tools/make_example.cpp from
// the system's own force model with ReflectionCoefficient 1.1e-10 km/s^2 and
// 2 cm of noise per coordinate), fitted on 2020-03-01 and compared on
// 2020-03-02.  The truth is known, so the fit must recover it and the
// comparison must stay near the noise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/apps/kovarin_report.h"

namespace {

using namespace kovarintest;

// The labels of the element table, in printed order.
const char* const ElementRows[] = {" e", " i", " O", " o", " M", " n"};

// The checks of one complete run; each is called once from the test below,
// so that the example (a run of some seconds) is run only once.
void CheckReportBlocks(const std::vector<std::string>& r) {
    // 1. The initial-orbit reader: echo, the element set, the state block.
    ASSERT_GE(r.size(), 8u);
    EXPECT_EQ(r[0], "file with elements 'elements.txt'");
    EXPECT_EQ(r[1], "pattern in file    'E31'");
    EXPECT_EQ(r[2], "E31");
    EXPECT_TRUE(StartsWith(r[3], "1 99931U")) << r[3];
    EXPECT_TRUE(StartsWith(r[4], "2 99931 ")) << r[4];
    EXPECT_EQ(r[5], "position km velosity km/s");
    EXPECT_EQ(r[6].size(), 16u + 3 * 17) << "epoch (16, 8) and three components (17, 8): " << r[6];
    EXPECT_EQ(r[6].substr(0, 16), "  58908.75000000") << "the epoch of the two-line set";
    EXPECT_EQ(r[7].substr(0, 16), std::string(16, ' '));
    EXPECT_EQ(r[7].size(), 16u + 3 * 17) << r[7];
    // 2. The fitting SP3 file.
    EXPECT_EQ(r[8], "pattern in file    'PE31'");
    EXPECT_EQ(r[9], "file with  data    'exm0301.sp3'");
    // 3. The improvement: the initial elements, then four numbered iterations.
    EXPECT_EQ(r[10], "");
    EXPECT_EQ(r[11], " t    58908.7500000000") << "the epoch of the initial elements";
    long at = 12;
    for (int k = 1; k <= 4; ++k) {
        const long heading = Find(r, " iteration number   " + std::to_string(k), at);
        ASSERT_GT(heading, at) << "iteration " << k;
        const long rms = Find(r, "  RMS error in metr", heading);
        const long after = Find(r, " after improving", heading);
        ASSERT_GT(rms, heading);
        ASSERT_GT(after, rms) << "the residual table comes before the improved state";
        at = after;
    }
    EXPECT_EQ(Find(r, " iteration number", at), -1) << "exactly four iterations";
    // 4. The element table, 5. the comparison SP3 file, 6. the comparison.
    const long table = Find(r, " t", at);
    ASSERT_GT(table, at);
    EXPECT_EQ(r[static_cast<std::size_t>(table - 1)], "");
    EXPECT_EQ(r[static_cast<std::size_t>(table + 7)], "");
    EXPECT_EQ(r[static_cast<std::size_t>(table + 8)], "pattern in file    'PE31'");
    EXPECT_EQ(r[static_cast<std::size_t>(table + 9)], "file with  data    'exm0302.sp3'");
    EXPECT_EQ(r[static_cast<std::size_t>(table + 10)], "");
    EXPECT_EQ(r[static_cast<std::size_t>(table + 11)], " to prognoz and to compare positions in metr");
    EXPECT_EQ(r[static_cast<std::size_t>(table + 12)], "");
    EXPECT_EQ(r.size(), static_cast<std::size_t>(table + 13 + 288)) << "one comparison line per SP3 epoch, then the end";
}

void CheckElementTable(const std::vector<std::string>& r) {
    const long at = Find(r, " after improving", Find(r, " iteration number   4"));
    const long table = Find(r, " t", at);
    ASSERT_GT(table, 0);
    const std::string& t = r[static_cast<std::size_t>(table)];
    EXPECT_EQ(t, " t    58909.0000000000    58909.0000000000") << "two numbers, both the fit epoch";
    for (int k = 0; k < 6; ++k) {
        const std::string& row = r[static_cast<std::size_t>(table + 1 + k)];
        SCOPED_TRACE(row);
        EXPECT_EQ(row.substr(0, 2), ElementRows[k]);
        ASSERT_EQ(row.size(), 2u + 3 * 20) << "three numbers of (20, 10)";
        const auto v = Numbers(row.substr(2));
        ASSERT_EQ(v.size(), 3u);
        // Each number is rounded to 10 decimals, the difference from the
        // unrounded values: it agrees with the other two to three half-units
        // of the last decimal.
        EXPECT_VVD(v[2], v[0] - v[1], 1.5e-10L, "the third column is the first minus the second");
        for (int c = 0; c < 3; ++c) EXPECT_EQ(row.substr(2 + 20 * c, 20).find_last_of('.'), 9u) << "10 decimals";
    }
}

void CheckComparisonLines(const std::vector<std::string>& r, const std::string& console) {
    const long heading = Find(r, " to prognoz and to compare positions in metr");
    ASSERT_GT(heading, 0);
    int noon = 0;
    for (std::size_t i = static_cast<std::size_t>(heading) + 2, n = 0; i < r.size(); ++i, ++n) {
        const std::string& line = r[i];
        SCOPED_TRACE(line);
        // year (5) month (3) day (3) hour (4) minute (3) second (6, 2), three
        // differences (12, 3), " m".
        ASSERT_EQ(line.size(), 5u + 3 + 3 + 4 + 3 + 6 + 3 * 12 + 2);
        EXPECT_EQ(line.substr(0, 11), " 2020  3  2");
        const int minutes = static_cast<int>(5 * n);
        char time[32];
        std::snprintf(time, sizeof time, "%4d%3d  0.00", minutes / 60, minutes % 60);
        EXPECT_EQ(line.substr(11, 13), time) << "the SP3 epochs every 5 minutes";
        for (int k = 0; k < 3; ++k) EXPECT_EQ(line[24 + 12 * k + 8], '.') << "three decimals";
        EXPECT_EQ(line.substr(line.size() - 2), " m");
        if (line.substr(11, 13) == "  12  0  0.00") ++noon;
        EXPECT_NE(console.find(line + "\n"), std::string::npos) << "the console gets the same line";
    }
    EXPECT_EQ(noon, 1) << "12 h 0 min 0 s prints two blanks and 12, two blanks and 0, two blanks and 0.00";
}

void CheckFigures(const std::vector<std::string>& r) {
    const ReportFigures f = ReadFigures(r);
    ASSERT_EQ(f.rms.size(), 4u);
    ASSERT_EQ(f.reflection.size(), 4u);
    ASSERT_EQ(f.states.size(), 4u);
    // The noise is uniform in +-2 cm per coordinate, RMS 1.15 cm; the model
    // is the generator's own, so after the fit nothing but the noise is left.
    EXPECT_LT(f.rms.back(), 0.02L) << "RMS after iteration 4";
    // The generator's true coefficient, recovered to 1 % from a day of 2 cm
    // positions (the radiation pressure moves the orbit by tens of metres a day).
    EXPECT_VVD(f.reflection.back(), 1.1e-10L, 1.1e-12L, "ReflectionCoefficient of the generator");
    EXPECT_LT(PositionChange(f.states[3], f.states[2]), 1e-3L) << "iteration 4 changes the state by < 1 mm";
    // The model is the generator's own, so the comparison leaves the noise
    // and the few centimetres by which the improved elements, turned back
    // into a state, miss the improved state; a fault in a frame, a time
    // scale or a sign gives metres to kilometres.
    ASSERT_EQ(f.comparison.size(), 288u);
    const DayFigures day = Day(f.comparison, 2020, 3, 2);
    for (int k = 0; k < 3; ++k) EXPECT_LT(day.largest[k], 0.5L) << "coordinate " << k + 1;
    std::printf("example: RMS %.3Lf %.3Lf %.3Lf %.3Lf m; coefficient %.6Le km/s^2; iteration 4 moved the state "
                "by %.2Le m; 2020-03-02 largest |dX| %.3Lf |dY| %.3Lf |dZ| %.3Lf m, 3-D RMS %.3Lf m\n",
                f.rms[0], f.rms[1], f.rms[2], f.rms[3], f.reflection.back(), PositionChange(f.states[3], f.states[2]),
                day.largest[0], day.largest[1], day.largest[2], day.rms3d);
}

TEST(KovarinExample, CompleteRunOnTheBundledExample) {
    const Scratch scratch("kovarin_example");
    for (const auto& entry : fs::directory_iterator(fs::path(ORBIT_SOURCE_DIR) / "examples"))
        fs::copy(entry.path(), scratch.Dir() / entry.path().filename());
    const std::set<std::string> inputs = FileNames(scratch.Dir());
    const RunOutcome run = RunKovarin(scratch);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    {
        SCOPED_TRACE("report blocks");
        CheckReportBlocks(run.report);
    }
    {
        SCOPED_TRACE("element table");
        CheckElementTable(run.report);
    }
    {
        SCOPED_TRACE("comparison lines");
        CheckComparisonLines(run.report, run.console);
    }
    {
        SCOPED_TRACE("figures");
        CheckFigures(run.report);
    }

    std::set<std::string> expected = inputs;
    for (const char* name : {"kovarin.prt", "kovarin.csv", "kovarin.json", "kovarin_residuals.csv"})
        expected.insert(name);
    EXPECT_EQ(FileNames(scratch.Dir()), expected)
        << "xyz.tmp and der.tmp are deleted by the stages that consume them";
    // A second run in the same directory: without the settings file it
    // stops at once, and the report of the first run is gone with its
    // other files (no report that a reader could take for the second run's).
    fs::remove(scratch.Dir() / "kovarin.ini");
    const RunOutcome second = RunKovarin(scratch);
    EXPECT_EQ(second.status, 2) << second.errors;
    EXPECT_FALSE(fs::exists(scratch.Dir() / "kovarin.prt")) << "the first report is removed";
    std::set<std::string> left = inputs;
    left.erase("kovarin.ini");
    EXPECT_EQ(FileNames(scratch.Dir()), left) << "no file of the first run is left";
}

}  // namespace
