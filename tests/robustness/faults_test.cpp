// Faults around the runs, with the built programs started as a user starts
// them (each under a time limit, so that a hang fails instead of blocking):
// a report that cannot be written, a console that cannot be written, scratch
// files left by an earlier crashed run, and a fit that diverges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/robustness/fixtures.h"

namespace {

namespace fs = robust::fs;
using robust::Joined;
using robust::RunOutcome;

// The one failure line of a run.
void ExpectFailureLine(const RunOutcome& run, const std::string& program, int status, const std::string& fragment) {
    EXPECT_EQ(run.status, status) << run.errors;
    const auto lines = robust::Lines(run.errors);
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    EXPECT_EQ(lines[0].rfind(program + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(fragment), std::string::npos) << lines[0];
}

TEST(RunFaults, CompleteRunsLeaveOnlyTheReport) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("complete");
        robust::WriteDataSet();
        const RunOutcome run = robust::RunProgram(dir.Path(), program);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_FALSE(fs::exists("xyz.tmp"));
        EXPECT_FALSE(fs::exists("der.tmp"));
        const std::string report = robust::Text(program + ".prt");
        EXPECT_FALSE(report.empty());
        EXPECT_FALSE(robust::HoldsNonFinite(report)) << report;
    }
}

TEST(RunFaults, ReportOnAFullDevice) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("full");
        robust::WriteDataSet();
        fs::create_symlink("/dev/full", program + ".prt");
        const RunOutcome run = robust::RunProgram(dir.Path(), program);
        ExpectFailureLine(run, program, 101, "write failed: file '" + program + ".prt': write failed (I/O error 101)");
    }
}

TEST(RunFaults, ConsoleOnAFullDevice) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("console");
        robust::WriteDataSet();
        const RunOutcome run = robust::RunProgram(dir.Path(), program, 60, "/dev/full");
        ExpectFailureLine(run, program, 101, "write failed: file 'standard output': write failed (I/O error 101)");
        EXPECT_FALSE(robust::Text(program + ".prt").empty()) << "the report was written all the same";
    }
}

TEST(RunFaults, ReadOnlyDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "run as root: a read-only directory does not stop writes";
    const robust::WorkingDirectory dir("readonly");
    robust::WriteDataSet();
    fs::permissions(dir.Path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const RunOutcome run = robust::RunProgram(dir.Path(), "kovarin", 60, "/dev/null");
    fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.status, 5) << run.errors;
    EXPECT_NE(run.errors.find("open failed: file 'kovarin.prt': access denied (I/O error 5)"), std::string::npos)
        << run.errors;
}

TEST(RunFaults, SettingsFileThatIsADirectory) {
    const robust::WorkingDirectory dir("settingsdir");
    fs::create_directory("kovarin.ini");
    const RunOutcome run = robust::RunProgram(dir.Path(), "kovarin");
    ExpectFailureLine(run, "kovarin", 5, "open failed: file 'kovarin.ini': access denied (a directory, not a file)");
}

// A run that stopped half-way leaves xyz.tmp and der.tmp behind; the next
// run replaces them (it does not append to them) and gives the report of a
// clean run.
TEST(RunFaults, StaleScratchFilesOfACrashedRun) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("stale");
        robust::WriteDataSet();
        const RunOutcome clean = robust::RunProgram(dir.Path(), program);
        ASSERT_EQ(clean.status, 0) << clean.errors;
        const std::string cleanReport = robust::Text(program + ".prt");

        robust::WriteBytes("xyz.tmp", "56232.0000000000 1 2 3 0 0 0\n" + robust::BinaryJunk());
        robust::WriteBytes("der.tmp", robust::BinaryJunk(3400));
        const RunOutcome again = robust::RunProgram(dir.Path(), program);
        EXPECT_EQ(again.status, 0) << again.errors;
        EXPECT_EQ(robust::Text(program + ".prt"), cleanReport);
        EXPECT_FALSE(fs::exists("xyz.tmp"));
        EXPECT_FALSE(fs::exists("der.tmp"));
    }
}

// Observations that no bound orbit passes: the position jumps across the
// geocentre in five minutes.  The fit follows them to an unbound state and
// stops there with the message of the elements, without a nan in the
// report.
TEST(RunFaults, DivergingFitStopsWithAMessage) {
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("diverge");
        robust::WriteDataSet();
        robust::WriteBytes("fit.sp3", Joined({robust::Sp3Lines[0], "*  2012 11  1  0  0  0.00000000",
                                              "PT01 -16851.871939   2781.596914  24169.753071",
                                              "*  2012 11  1  0  5  0.00000000",
                                              "PT01  16851.871939  -2781.596914 -24169.753071"}));
        const RunOutcome run = robust::RunProgram(dir.Path(), program);
        ExpectFailureLine(run, program, 1, "orbit outside the domain of the models: ");
        const std::string report = robust::Text(program + ".prt");
        EXPECT_NE(report.find(" iteration number   4"), std::string::npos) << "four iterations before the refusal";
        EXPECT_FALSE(robust::HoldsNonFinite(report)) << report;
        EXPECT_FALSE(robust::HoldsNonFinite(run.console));
    }
}

// kovarin's initial orbit from a two-line set that gives no finite state
// (eccentricity 0.9999999): refused before the state reaches the report
// (it wrote nan into the report's state lines).
TEST(RunFaults, TwoLineSetWithoutAFiniteState) {
    const robust::WorkingDirectory dir("twoline");
    robust::WriteDataSet();
    robust::WriteBytes("elements.txt",
                       Joined({"TESTSAT", robust::ElementLines[1],
                               "2 99901  56.0000 120.0000 9999000  10.0000 359.9000  1.70000000  1004"}));
    const RunOutcome run = robust::RunProgram(dir.Path(), "kovarin");
    ExpectFailureLine(run, "kovarin", 1, "gives no finite position and velocity at its epoch");
    EXPECT_FALSE(robust::HoldsNonFinite(robust::Text("kovarin.prt"))) << robust::Text("kovarin.prt");
}

// tessoma's grid lines are read after the fit; a bad one still stops the
// run with its line.
TEST(RunFaults, TessomaGridLineAfterTheFit) {
    const robust::WorkingDirectory dir("grid");
    robust::WriteDataSet();
    robust::WriteBytes("tessoma.ini", Joined(robust::With(robust::TessomaSettings, 8, "2012 13  1  0  0  0")));
    const RunOutcome run = robust::RunProgram(dir.Path(), "tessoma");
    ExpectFailureLine(run, "tessoma", 106, "file 'tessoma.ini', line 9: invalid numeric format (begin of the grid");
    EXPECT_NE(robust::Text("tessoma.prt").find(" iteration number   4"), std::string::npos)
        << "the report keeps what was written";
}

// A fit that ran through its four iterations but plainly failed: the
// bundled example with its element set dated ten days late (the two-line
// propagation then starts thousands of kilometres off, and the iterations
// end with an RMS of thousands of kilometres).  The report holds the whole
// fit and the reason; the run ends with one line and status 1, without a
// prediction or table made from that orbit.
TEST(RunFaults, PlainlyFailedFitEndsWithAMessage) {
    const fs::path examples = fs::path(ORBIT_SOURCE_DIR) / "examples";
    for (const std::string program : {"kovarin", "tessoma"}) {
        SCOPED_TRACE(program);
        const robust::WorkingDirectory dir("failed_fit");
        fs::copy(examples, dir.Path(), fs::copy_options::recursive);
        std::vector<std::string> elements = robust::Lines(robust::Text("elements.txt"));
        ASSERT_GE(elements.size(), 3u);
        elements[1].replace(18, 14, "20070.75000000");
        robust::WriteBytes("elements.txt", Joined(elements));
        const RunOutcome run = robust::RunProgram(dir.Path(), program);
        ExpectFailureLine(run, program, 1, "stopped: the fit failed: the RMS after iteration 4 is ");
        EXPECT_NE(run.errors.find(" m, above 1000 m: the orbit found does not fit the observations; check the "
                                  "element set"),
                  std::string::npos)
            << run.errors;
        const std::string report = robust::Text(program + ".prt");
        EXPECT_NE(report.find(" iteration number   4"), std::string::npos);
        EXPECT_NE(report.find("\n the fit failed: the RMS after iteration 4 is "), std::string::npos);
        EXPECT_EQ(report.find("to prognoz"), std::string::npos) << "no prediction from a failed fit";
        EXPECT_EQ(report.find("to restore positions"), std::string::npos) << "no table from a failed fit";
    }
}

}  // namespace
