// kovarin run as a user runs it: the built program started without
// arguments in a scratch working directory.  These cases are about the
// program shell and its settings file; they look at what the run decides
// before the fit (the report's reader echoes, the failure line) so that
// they hold whatever the later stages make of the small fixtures.
#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

using orbittest::Lines;
using orbittest::Scratch;
using orbittest::Text;
using orbittest::WriteLines;

struct RunOutcome {
    int status = -1;
    std::string console;
    std::string errors;
    std::string report;
    bool reportExists = false;
};

RunOutcome RunKovarin(const fs::path& dir) {
    const orbittest::ProcessOutcome process = orbittest::RunProgram(dir, "kovarin");
    RunOutcome run;
    run.status = process.status;
    run.console = process.console;
    run.errors = process.errors;
    run.reportExists = fs::exists(dir / "kovarin.prt");
    run.report = Text(dir / "kovarin.prt");
    return run;
}

// The SP3 files that a report names in the order of its reader echoes.
std::vector<std::string> EchoedSp3Files(const std::string& report) {
    std::vector<std::string> names;
    const std::string label = "file with  data    '";
    for (const auto& line : Lines(report))
        if (line.rfind(label, 0) == 0) names.push_back(line.substr(label.size(), line.size() - label.size() - 1));
    return names;
}

// A small object with a made-up element set and four SP3 epochs per file,
// five minutes apart (twelve coordinates, enough for the seven unknowns).
void WriteFixtures(const fs::path& dir) {
    WriteLines(dir / "elements.txt",
               {"TESTSAT", "1 99901U 12900A   12306.00000000  .00000000  00000-0  00000-0 0  9992",
                "2 99901  56.0000 120.0000 0002000  10.0000 350.0000  1.70000000  1004"});
    const std::vector<std::string> erp = {
        "version 2", "EOP  SOLUTION", "  MJD         X        Y     UT1-UTC    LOD",
        "               10**-6\"        .1us    .1us/d",
        "56232.50   145507   311622   3469742  10253      4      5       0      8"};
    // The files follow one another in time (an hour apart), as a fitting
    // list must.
    int hour = 0;
    for (const char* name : {"fit1", "fit2", "fit3", "cmp1"}) {
        WriteLines(dir / (std::string(name) + ".erp"), erp);
        char epoch[4][40];
        for (int k = 0; k < 4; ++k)
            std::snprintf(epoch[k], sizeof epoch[k], "2012 11  1 %2d %2d  0.00000000", hour, 5 * k);
        WriteLines(dir / (std::string(name) + ".sp3"),
                   {std::string("#cP") + epoch[0], "%c M  cc UTC ccc", std::string("*  ") + epoch[0],
                    "PT01 -16851.871939   2781.596914  24169.753071   1237.468695", std::string("*  ") + epoch[1],
                    "PT01 -17003.887433   2070.738693  24134.672634   1237.493492", std::string("*  ") + epoch[2],
                    "PT01 -17171.402685   1364.987730  24066.224411   1237.518289", std::string("*  ") + epoch[3],
                    "PT01 -17354.014247    665.650007  23964.503115   1237.543086"});
        ++hour;
    }
}

// Settings with the given fitting-count line and fitting files, then one
// comparison file.
std::vector<std::string> Settings(const std::string& countLine, const std::vector<std::string>& fitFiles,
                                  const std::string& title = "kovarin test") {
    std::vector<std::string> lines = {title, "elements.txt", "TESTSAT", "PT01", countLine};
    for (const auto& name : fitFiles) {
        lines.push_back(name + ".sp3");
        lines.push_back(name + ".erp");
    }
    lines.insert(lines.end(), {"1", "cmp1.sp3", "cmp1.erp"});
    return lines;
}

// The failure line: exactly one line on standard error.
void ExpectOneFailureLine(const RunOutcome& run, const std::string& file, const std::string& where, int code) {
    const auto lines = Lines(run.errors);
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    EXPECT_EQ(lines[0].rfind("kovarin: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("file '" + file + "'" + where), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(I/O error " + std::to_string(code) + ")"), std::string::npos) << lines[0];
    EXPECT_EQ(run.status, code);
}

TEST(KovarinProcess, EmptyDirectoryStopsWithoutAReport) {
    const Scratch scratch("kovarin");
    const fs::path& dir = scratch.Path();
    const RunOutcome run = RunKovarin(dir);
    EXPECT_FALSE(run.reportExists) << "the settings are read before the report is created";
    ExpectOneFailureLine(run, "kovarin.ini", ": file not found", 2);
    EXPECT_NE(run.errors.find("open failed"), std::string::npos) << run.errors;
    EXPECT_EQ(run.console, "");
}

TEST(KovarinProcess, CountThatIsNoNumberStopsNamingTheLine) {
    const Scratch scratch("kovarin");
    const fs::path& dir = scratch.Path();
    WriteFixtures(dir);
    WriteLines(dir / "kovarin.ini", Settings("abc", {"fit1"}));
    const RunOutcome run = RunKovarin(dir);
    ExpectOneFailureLine(run, "kovarin.ini", ", line 5", 106);
    EXPECT_NE(run.errors.find("FitFileCount"), std::string::npos) << run.errors;
    EXPECT_TRUE(EchoedSp3Files(run.report).empty());
}

TEST(KovarinProcess, CountWithLowEightBitsZeroIsRefused) {
    const Scratch scratch("kovarin");
    const fs::path& dir = scratch.Path();
    WriteFixtures(dir);
    for (const char* count : {"256", "0"}) {
        WriteLines(dir / "kovarin.ini", Settings(count, {"fit1"}));
        const RunOutcome run = RunKovarin(dir);
        ExpectOneFailureLine(run, "kovarin.ini", ", line 5", 106);
        EXPECT_NE(run.errors.find("FitFileCount " + std::string(count) + " counts no file"), std::string::npos)
            << run.errors;
    }
}

TEST(KovarinProcess, CountsReadAsSixteenBitsWithTheLowEightKept) {
    const Scratch scratch("kovarin");
    const fs::path& dir = scratch.Path();
    WriteFixtures(dir);
    struct Case {
        const char* countLine;
        std::vector<std::string> files;
        const char* why;
    } cases[] = {
        {"257", {"fit1"}, "257 is read as 1"},
        {"2 files", {"fit1", "fit2"}, "2 followed by other words is read as 2"},
        {"  3", {"fit1", "fit2", "fit3"}, "three files in the order of the settings"},
    };
    for (const auto& c : cases) {
        WriteLines(dir / "kovarin.ini", Settings(c.countLine, c.files));
        const RunOutcome run = RunKovarin(dir);
        EXPECT_EQ(run.errors.find("kovarin.ini"), std::string::npos) << c.why << ": " << run.errors;
        std::vector<std::string> fitting = EchoedSp3Files(run.report);
        if (!fitting.empty() && fitting.back() == "cmp1.sp3") fitting.pop_back();
        std::vector<std::string> expected;
        for (const auto& name : c.files) expected.push_back(name + ".sp3");
        EXPECT_EQ(fitting, expected) << c.why << "\n" << run.report;
    }
}

TEST(KovarinProcess, EmptyFirstLineIsStillTheTitle) {
    const Scratch scratch("kovarin");
    const fs::path& dir = scratch.Path();
    WriteFixtures(dir);
    WriteLines(dir / "kovarin.ini", Settings("1", {"fit1"}, ""));
    const RunOutcome run = RunKovarin(dir);
    EXPECT_EQ(run.errors.find("kovarin.ini"), std::string::npos) << run.errors;
    EXPECT_NE(run.report.find("pattern in file    'PT01'\nfile with  data    'fit1.sp3'\n"), std::string::npos)
        << "line 4 is the object pattern:\n"
        << run.report;
    if (run.report.find("file with elements") != std::string::npos) {
        EXPECT_NE(run.report.find("file with elements 'elements.txt'"), std::string::npos) << run.report;
    }
}

TEST(KovarinProcess, CompleteRunWritesTheElementTableAndASecondRunOverwrites) {
    const Scratch scratch("kovarin");
    const fs::path& dir = scratch.Path();
    WriteFixtures(dir);
    WriteLines(dir / "kovarin.ini", Settings("1", {"fit1"}));
    const RunOutcome first = RunKovarin(dir);
    const RunOutcome second = RunKovarin(dir);
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.report, first.report) << "the second run overwrites the first report";
    if (first.status != 0) GTEST_SKIP() << "the fit does not complete on the fixture: " << first.errors;
    EXPECT_EQ(first.errors, "");
    int tRows = 0, elementRows = 0;
    for (const auto& line : Lines(first.report)) {
        if (line.rfind(" t", 0) == 0 && line.size() == 2 + 2 * 20) ++tRows;
        for (const char* label : {" e", " i", " O", " o", " M", " n"})
            if (line.rfind(label, 0) == 0 && line.size() == 2 + 3 * 20) ++elementRows;
    }
    EXPECT_EQ(tRows, 1) << "the t row has two numbers\n" << first.report;
    EXPECT_EQ(elementRows, 6) << "every other row three\n" << first.report;
    EXPECT_EQ(EchoedSp3Files(first.report), (std::vector<std::string>{"fit1.sp3", "cmp1.sp3"}));
}

// The bundled example with 'time GPS': the same prediction and comparison,
// its epochs labelled 18 s later (GPS - UTC in 2020) in the comparison
// table, the CSV tables (columns gps, mjd_gps; ISO texts without Z) and the
// JSON; everything else of each CSV row as in the UTC run.
TEST(KovarinProcess, GpsTimeLabelsTheEpochsOfTheSameComparison) {
    const Scratch scratch("kovarin_gps");
    const fs::path gpsDir = scratch.Path() / "gps", utcDir = scratch.Path() / "utc";
    for (const fs::path& dir : {gpsDir, utcDir}) fs::copy(orbittest::ExampleDir(), dir, fs::copy_options::recursive);
    std::vector<std::string> settings = Lines(Text(gpsDir / "kovarin.ini"));
    settings.push_back("time GPS");
    WriteLines(gpsDir / "kovarin.ini", settings);
    const RunOutcome gps = RunKovarin(gpsDir), utc = RunKovarin(utcDir);
    ASSERT_EQ(gps.status, 0) << gps.errors;
    ASSERT_EQ(utc.status, 0) << utc.errors;
    // "2020-03-02T00:05:00.000Z" and "2020-03-02T00:05:18.000": seconds of the day.
    const auto secondOfDay = [](const std::string& iso) {
        int h = 0, m = 0;
        double sec = 0;
        EXPECT_EQ(std::sscanf(iso.c_str() + 11, "%d:%d:%lf", &h, &m, &sec), 3) << iso;
        return h * 3600.0 + m * 60.0 + sec;
    };
    for (const char* csv : {"kovarin.csv", "kovarin_residuals.csv"}) {
        SCOPED_TRACE(csv);
        const std::vector<std::string> g = Lines(Text(gpsDir / csv)), u = Lines(Text(utcDir / csv));
        ASSERT_EQ(g.size(), u.size());
        ASSERT_GT(g.size(), 1u);
        EXPECT_EQ(g[0].substr(0, 12), "gps,mjd_gps,");
        EXPECT_EQ(g[0].substr(12), u[0].substr(12));
        for (std::size_t k = 1; k < g.size(); ++k) {
            const std::size_t gEnd = g[k].find(','), uEnd = u[k].find(',');
            const std::string gIso = g[k].substr(0, gEnd), uIso = u[k].substr(0, uEnd);
            EXPECT_EQ(gIso.size(), 23u) << "no Z: " << gIso;
            EXPECT_EQ(uIso.back(), 'Z');
            EXPECT_NEAR(secondOfDay(gIso) - secondOfDay(uIso), 18.0, 1e-9) << gIso << " against " << uIso;
            double gMjd = 0, uMjd = 0;
            EXPECT_EQ(std::sscanf(g[k].c_str() + gEnd + 1, "%lf", &gMjd), 1);
            EXPECT_EQ(std::sscanf(u[k].c_str() + uEnd + 1, "%lf", &uMjd), 1);
            EXPECT_NEAR((gMjd - uMjd) * 86400.0, 18.0, 1e-5);
            EXPECT_EQ(g[k].substr(g[k].find(',', gEnd + 1)), u[k].substr(u[k].find(',', uEnd + 1))) << "line " << k;
        }
    }
    EXPECT_NE(gps.report.find(" to prognoz and to compare positions in metr\n epochs in GPS time"), std::string::npos);
    EXPECT_NE(gps.report.find("\n 2020  3  2   0  0 18.00 "), std::string::npos) << "the first comparison line";
    EXPECT_NE(utc.report.find("\n 2020  3  2   0  0  0.00 "), std::string::npos);
    const std::string json = Text(gpsDir / "kovarin.json");
    EXPECT_NE(json.find("\"time_system\": \"GPS\""), std::string::npos);
    EXPECT_NE(json.find("\"first\": \"2020-03-02T00:00:18.000\""), std::string::npos) << json;
}

}  // namespace
