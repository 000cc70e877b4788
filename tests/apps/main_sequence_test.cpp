// The shared main-sequence skeleton in process, with stages that record
// what they see: the order of the stages and of the settings lines, the
// records handed between them, the element table, the tessoma form of the
// second list, and the failure lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/common/main_sequence.h"
#include "apps/common/run_lock.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/io/element_table.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/settings_file.h"
#include "tests/support/check.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using orbitapp::ProgramDefinition;
using orbitapp::RunContext;

using orbittest::FileLines;
using orbittest::WriteLines;

// Gives each test an empty current directory holding two one-epoch SP3 files and an ERP file. The
// tests and stages open shelltest.ini, shelltest.prt and xyz.tmp by relative name, so the current
// path is what keeps the runs apart.
class InScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = orbittest::ScratchDirectory("shell");
        fs::current_path(dir_);
        WriteLines("one.sp3", {"#cP2012 11  1  0  0  0.00000000", "%c M  cc UTC ccc", "*  2012 11  1  0  0  0.00000000",
                               "PT01 -16851.871939   2781.596914  24169.753071"});
        WriteLines("two.sp3", {"#cP2012 11  1  0  5  0.00000000", "%c M  cc UTC ccc", "*  2012 11  1  0  5  0.00000000",
                               "PT01 -17003.887433   2070.738693  24134.672634"});
        // One record at MJD 56232.50: pole x and y in 1e-6 arcsec, then UT1-UTC and length of day
        // in 0.1 us. It lies half a day after the SP3 epochs, so a reader has to extrapolate back
        // to them.
        WriteLines("two.erp", {"version 2", "               10**-6\"        .1us",
                          "56232.50   145507   311622   3469742  10240"});
    }
    void TearDown() override {
        // Leave the directory before deleting it; otherwise the process would stay in a removed
        // directory and the next SetUp could not read its current path.
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
private:
    fs::path previous_;
    fs::path dir_;
};

// Stages that log their calls and what they find in the context.
ProgramDefinition LoggingProgram(std::vector<std::string>& log) {
    // The lambdas keep a reference to log, so the vector must outlive the returned definition and
    // each run made with it.
    ProgramDefinition p;
    p.name = "shelltest";
    p.startUp = [&log](RunContext& c) {
        log.push_back("startUp report:" + std::to_string(fs::exists("shelltest.prt")) +
                      " open:" + std::to_string(c.settings.IsOpen()));
    };
    p.readInitialOrbit = [&log](RunContext& c) {
        // objectPattern is expected to be still empty here, which shows that this stage runs
        // before the PT01 line is read.
        log.push_back("readInitialOrbit " + c.values.elementsFileName + "|" + c.values.elementsPattern + "|" +
                      c.values.objectPattern);
        c.initialElements.epoch = 56232.0L;
        c.initialElements.meanMotion = 1.7L;
        c.forceValues = {5.0L};  // set back to 0 before the gravity field
    };
    p.loadGravityField = [&log](RunContext& c) {
        // By this stage the fitting list must be finished: its count, the last ERP name and the
        // filled xyz.tmp are all recorded.
        log.push_back("loadGravityField " + std::to_string(c.forceValues == orbitlib::ForceValues{}) + " " +
                      std::to_string(c.values.fitFileCount) + " " + c.values.erpFileName + " " +
                      std::to_string(FileLines("xyz.tmp").size()));
    };
    p.improveOrbit = [&log](RunContext& c) {
        log.push_back("improveOrbit");
        c.improvedElements = c.initialElements;
        c.improvedElements.meanMotion = 1.75L;
    };
    p.secondCountName = "CompareFileCount";
    p.secondListEntry = [&log](RunContext& c, std::uint8_t k) {
        // Each entry takes exactly one settings line; taking more or fewer would shift what later
        // entries and finish read. to_string promotes k to int, so the log shows a digit and not a
        // character.
        log.push_back("entry " + std::to_string(k) + " of " + std::to_string(c.values.secondCount) + " " +
                      orbitlib::ReadSettingsLine(c.settings));
    };
    p.finish = [&log](RunContext& c) { log.push_back("finish " + orbitlib::ReadSettingsLine(c.settings)); };
    return p;
}

TEST_F(InScratchDirectory, StagesRunInOrderWithTheirRecords) {
    // Each fitting file takes two lines, the SP3 name and an ERP name that may be empty. The count
    // 259 arrives as 3, the remainder modulo 256, so a, b and c are the whole second list and
    // finish gets the line after them.
    WriteLines("shelltest.ini", {"", "elements.txt", "  OBJECT  ", "PT01", "2 fitting files", "one.sp3", "", "two.sp3",
                            "two.erp", "259", "a", "b", "c", "after the list", "never read"});
    std::vector<std::string> log;
    std::ostringstream console, errors;
    EXPECT_EQ(orbitapp::RunMainSequence(LoggingProgram(log), console, errors), 0) << errors.str();
    EXPECT_EQ(errors.str(), "");
    const std::vector<std::string> expected = {
        "startUp report:0 open:0",
        "readInitialOrbit elements.txt|  OBJECT  |",
        "loadGravityField 1 2 two.erp 4",
        "improveOrbit",
        "entry 1 of 3 a",
        "entry 2 of 3 b",
        "entry 3 of 3 c",
        "finish after the list",
    };
    EXPECT_EQ(log, expected);
    const std::vector<std::string> report = FileLines("shelltest.prt");
    // The expected table comes from the library's own formatter, so this test checks its place in
    // the report and the order initial, improved, not the number format.
    const std::vector<std::string> table = orbitlib::ElementTableLines(
        [] {
            orbitlib::ElementSet s;
            s.epoch = 56232.0L;
            s.meanMotion = 1.7L;
            return s;
        }(),
        [] {
            orbitlib::ElementSet s;
            s.epoch = 56232.0L;
            s.meanMotion = 1.75L;
            return s;
        }());
    std::vector<std::string> expectedReport = {"pattern in file    'PT01'", "file with  data    'one.sp3'",
                                               "pattern in file    'PT01'", "file with  data    'two.sp3'"};
    expectedReport.insert(expectedReport.end(), table.begin(), table.end());
    EXPECT_EQ(report, expectedReport);
    EXPECT_EQ(console.str().rfind("pattern in file    'PT01'\nfile with  data    'one.sp3'\n", 0), 0u);
}

TEST_F(InScratchDirectory, TessomaFormReadsGridsWithTheLastErpFile) {
    // A grid entry is three lines: start, end and step in seconds. 0:00 to 0:02 by 60 s gives 3
    // epochs; equal start and end still give 1.
    WriteLines("shelltest.ini", {"title", "elements.txt", "OBJECT", "PT01", "2", "one.sp3", "", "two.sp3", "two.erp", "2",
                            "2012 11 1 0 0 0", "2012 11 1 0 2 0", "60", "2012 11 1 1 0 0", "2012 11 1 1 0 0", "60"});
    std::vector<std::string> log;
    ProgramDefinition p = LoggingProgram(log);
    p.secondCountName = "IntervalCount";
    p.secondListEntry = orbitapp::WriteGridListEntry;
    // The grids use up the settings lines, so the logging finish, which reads one more, would run
    // past the end of the file.
    p.finish = [&log](RunContext&) { log.push_back("finish"); };
    std::ostringstream console, errors;
    EXPECT_EQ(orbitapp::RunMainSequence(p, console, errors), 0) << errors.str();
    const auto grid = FileLines("xyz.tmp");
    ASSERT_EQ(grid.size(), 3u + 1u) << "three epochs of the first grid, one of the second";
    // UT1-UTC is 0.3469742 s at 56232.50; half a day earlier, with a length of day of 0.0010240 s,
    // it is 0.3469742 + 0.0005120 = 0.3474862 s.
    EXPECT_EQ(grid[0], "    56232.0000000000    0.145507    0.311622    0.3474862") << "the ERP file of the last fitting file";
    EXPECT_EQ(log.back(), "finish");
}

TEST_F(InScratchDirectory, FailuresEndTheRunWithOneLine) {
    WriteLines("shelltest.ini", {"title", "elements.txt", "OBJECT", "PT01", "1", "one.sp3", "", "1", "one.sp3", ""});
    std::vector<std::string> log;
    ProgramDefinition p = LoggingProgram(log);
    p.improveOrbit = [](RunContext&) { throw orbitlib::OrbitDomainError("eccentricity 1.2 is not below 1"); };
    std::ostringstream console, errors;
    EXPECT_EQ(orbitapp::RunMainSequence(p, console, errors), 1);
    EXPECT_EQ(errors.str(), "shelltest: orbit outside the domain of the models: eccentricity 1.2 is not below 1\n");
    // The two lines are the pattern and file name of the single fitting file; the element table
    // would follow only after the improvement.
    EXPECT_EQ(FileLines("shelltest.prt").size(), 2u) << "the report keeps what was written before";
    EXPECT_TRUE(fs::exists("xyz.tmp")) << "nothing is cleaned up";

    // An I/O failure returns its own error code as the status, here 5, where the domain error
    // returned 1. With line number 0 the message names no line.
    p.improveOrbit = [](RunContext&) { throw orbitlib::IoError("open", "der.tmp", 0, "access denied", 5); };
    errors.str("");
    EXPECT_EQ(orbitapp::RunMainSequence(p, console, errors), 5);
    EXPECT_EQ(errors.str(), "shelltest: open failed: file 'der.tmp': access denied (I/O error 5)\n");

    WriteLines("shelltest.ini", {"title", "elements.txt", "OBJECT", "PT01", "1", "one.sp3"});
    errors.str("");
    EXPECT_EQ(orbitapp::RunMainSequence(LoggingProgram(log), console, errors), 100);
    EXPECT_EQ(errors.str(),
              "shelltest: read failed: file 'shelltest.ini', line 7: read past end of file (I/O error 100)\n");
}

}  // namespace
