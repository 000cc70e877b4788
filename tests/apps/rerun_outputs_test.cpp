// The files for other tools across reruns in one directory, as a user makes
// them on the bundled example: a run removes those of the run before as it
// starts, so that a rerun that fails (or writes fewer files) leaves none of
// them beside its report; each file is written under a temporary name and
// renamed into place, and no temporary stays after a complete run or after
// the next run of a killed one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using orbittest::Lines;
using orbittest::Scratch;
using orbittest::Text;

std::vector<std::string> OutputsOf(const std::string& program) {
    if (program == "kovarin") return {"kovarin.csv", "kovarin_residuals.csv", "kovarin.json"};
    return {"tessoma.csv", "tessoma.sp3", "tessoma_residuals.csv", "tessoma.json"};
}

// The names in dir that begin with a dot.
std::vector<std::string> HiddenNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') names.push_back(name);
    }
    return names;
}

void ExpectCompleteRun(const fs::path& dir, const std::string& program) {
    const orbittest::ProcessOutcome run = orbittest::RunProgram(dir, program);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const std::string& name : OutputsOf(program)) EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    EXPECT_EQ(HiddenNames(dir), std::vector<std::string>{}) << "a temporary stays after a complete run";
}

void ReplaceLine(const fs::path& file, std::size_t index, const std::string& line) {
    std::vector<std::string> lines = Lines(Text(file));
    ASSERT_LT(index, lines.size());
    lines[index] = line;
    orbittest::WriteLines(file, lines);
}

// A complete run, then a rerun that fails: the report is the failed run's,
// and no file for other tools of the first run is left beside it.
TEST(RerunOutputs, AFailedRerunLeavesNoFileOfTheRunBefore) {
    struct Row {
        std::string what, program;
        std::function<void(const fs::path&)> spoil;
        int status;
        std::string fragment;
    };
    const std::vector<Row> rows = {
        {"a missing comparison file", "kovarin", [](const fs::path& dir) { fs::remove(dir / "exm0302.sp3"); }, 2,
         "open failed: file 'exm0302.sp3': file not found"},
        {"a refused model line after a precise run", "kovarin",
         [](const fs::path& dir) {
             orbittest::WriteLines(dir / "kovarin.ini", Lines(Text(dir / "kovarin.ini") + "model fast\n"));
         },
         106, "the model line names 'fast'"},
        {"a plainly failed fit", "tessoma",
         [](const fs::path& dir) {
             std::vector<std::string> elements = Lines(Text(dir / "elements.txt"));
             elements[1].replace(18, 14, "20070.75000000");
             orbittest::WriteLines(dir / "elements.txt", elements);
         },
         1, "stopped: the fit failed: "},
        {"a refused grid line", "tessoma", [](const fs::path& dir) { ReplaceLine(dir / "tessoma.ini", 8, "2020 13  2  0  0  0"); },
         106, "begin of the grid"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scratch scratch("rerun_failed");
        orbittest::CopyExample(scratch.Path());
        const fs::path ini = scratch.Path() / (row.program + ".ini");
        const std::string settings = Text(ini);
        if (row.what.find("precise") != std::string::npos)
            orbittest::WriteLines(ini, Lines(settings + "model precise\n"));
        ExpectCompleteRun(scratch.Path(), row.program);
        if (row.what.find("precise") != std::string::npos) {
            ASSERT_NE(Text(scratch.Path() / "kovarin.json").find("\"model\": \"precise\""), std::string::npos);
        }
        orbittest::WriteLines(ini, Lines(settings));
        row.spoil(scratch.Path());

        const orbittest::ProcessOutcome rerun = orbittest::RunProgram(scratch.Path(), row.program);
        EXPECT_EQ(rerun.status, row.status) << rerun.errors;
        EXPECT_NE(rerun.errors.find(row.fragment), std::string::npos) << rerun.errors;
        for (const std::string& name : OutputsOf(row.program))
            EXPECT_FALSE(fs::exists(scratch.Path() / name)) << name << " of the run before is left";
        const std::string report = Text(scratch.Path() / (row.program + ".prt"));
        EXPECT_EQ(report.find(row.program == "kovarin" ? " to prognoz" : " to restore positions"), std::string::npos)
            << "the report is the failed run's alone";
        EXPECT_EQ(HiddenNames(scratch.Path()), std::vector<std::string>{});
    }
}

// A tessoma rerun that succeeds without an SP3 file (grids of two steps,
// or an object pattern that names no SP3 vehicle) leaves no tessoma.sp3 of
// the run before; the other files are its own.
TEST(RerunOutputs, ARerunWithoutAnSp3FileLeavesNoneOfTheRunBefore) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> rows = {
        {"grids of two steps",
         [](const fs::path& dir) {
             std::vector<std::string> ini = Lines(Text(dir / "tessoma.ini"));
             ini.resize(7);
             for (const char* line : {"2              time grids", "2020  3  2  0  0  0", "2020  3  2  1  0  0",
                                      "600", "2020  3  2  2  0  0", "2020  3  2  3  0  0", "900"})
                 ini.push_back(line);
             orbittest::WriteLines(dir / "tessoma.ini", ini);
         }},
        {"an object pattern of no SP3 vehicle", [](const fs::path& dir) { ReplaceLine(dir / "tessoma.ini", 3, "PE3"); }},
    };
    for (const auto& [what, change] : rows) {
        SCOPED_TRACE(what);
        Scratch scratch("rerun_no_sp3");
        orbittest::CopyExample(scratch.Path());
        ExpectCompleteRun(scratch.Path(), "tessoma");
        change(scratch.Path());
        const orbittest::ProcessOutcome rerun = orbittest::RunProgram(scratch.Path(), "tessoma");
        ASSERT_EQ(rerun.status, 0) << rerun.errors;
        EXPECT_NE(rerun.console.find(" note: no tessoma.sp3: "), std::string::npos) << rerun.console;
        EXPECT_FALSE(fs::exists(scratch.Path() / "tessoma.sp3")) << "the SP3 file of the run before is left";
        EXPECT_NE(Text(scratch.Path() / "tessoma.json").find("\"no tessoma.sp3: "), std::string::npos);
        EXPECT_EQ(HiddenNames(scratch.Path()), std::vector<std::string>{});
    }
}

// The temporaries that a killed run left (any process id) are removed by
// the next run; other hidden names, and names that only resemble them, are
// not the run's and stay.
TEST(RerunOutputs, TemporariesOfAKilledRunAreRemovedByTheNextRun) {
    Scratch scratch("rerun_temporaries");
    orbittest::CopyExample(scratch.Path());
    for (const char* name : {".kovarin.json.4242.part", ".kovarin.csv.1.part", ".kovarin.csv.x1.part",
                             ".kovarin.csv.4242", ".tessoma.csv.4242.part"})
        orbittest::WriteLines(scratch.Path() / name, {"cut"});
    const orbittest::ProcessOutcome run = orbittest::RunProgram(scratch.Path(), "kovarin");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> left = HiddenNames(scratch.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".kovarin.csv.4242", ".kovarin.csv.x1.part", ".tessoma.csv.4242.part"}));
}

// A run ended by SIGTERM in its table, after the run before had written
// every file for other tools, leaves none of them: the signal comes while
// the run waits to write its table to a console that nobody reads, before
// any file for other tools is written.
TEST(RerunOutputs, ARunEndedBySigtermLeavesNoFileOfTheRunBefore) {
    Scratch scratch("rerun_sigterm");
    orbittest::CopyExample(scratch.Path());
    ExpectCompleteRun(scratch.Path(), "tessoma");
    std::vector<std::string> ini = Lines(Text(scratch.Path() / "tessoma.ini"));
    ini.resize(7);
    for (const char* line : {"1              time grids", "2020  3  2  0  0  0", "2020  3  2  2  0  0", "1"})
        ini.push_back(line);
    orbittest::WriteLines(scratch.Path() / "tessoma.ini", ini);

    const std::string program = orbittest::Binary("tessoma");
    const std::string directory = scratch.Path().string();
    int console[2];
    ASSERT_EQ(::pipe(console), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(console[0]);
        ::dup2(console[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execl(program.c_str(), "tessoma", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(console[1]);
    // The signal once the table has begun on the console (its second row);
    // the rest of its rows fill the pipe, and the run waits there.
    const std::string tableStart = "\n 2020  3  2   0  0  1.00 ";
    std::string seen;
    char buffer[4096];
    while (seen.find(tableStart) == std::string::npos) {
        const ssize_t got = ::read(console[0], buffer, sizeof buffer);
        if (got <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    ASSERT_NE(seen.find(tableStart), std::string::npos) << seen;
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ::close(console[0]);

    ASSERT_TRUE(WIFSIGNALED(raw));
    for (const std::string& name : OutputsOf("tessoma"))
        EXPECT_FALSE(fs::exists(scratch.Path() / name)) << name << " of the run before is left";
    EXPECT_EQ(HiddenNames(scratch.Path()), std::vector<std::string>{});
}

}  // namespace
