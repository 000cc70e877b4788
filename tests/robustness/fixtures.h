// The small data set of the malformed-input tests and the programs run in
// process on it.
//
// The data: a made-up object TESTSAT on a circular orbit of 12 hours, its
// element set, two SP3 epochs five minutes apart in GPS time (a version-c
// header without a time-system line; the same two in the
// fitting and the comparison file), an IGS ERP file of the weekly layout,
// and the settings of both programs.  A whole run of either program on it
// takes milliseconds (one integration step per pass of the fit), so the
// tables below run every row through the complete program: settings,
// readers, fit, prediction or restoration, report.
#pragma once

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kovarin/run_prediction.h"
#include "apps/tessoma/run_restoration.h"
#include "tests/robustness/robustness.h"

namespace robust {

inline const std::vector<std::string> ElementLines = {
    "TESTSAT",
    "1 99901U 12900A   12306.00000000  .00000000  00000-0  00000-0 0  9992",
    "2 99901  56.0000 120.0000 0002000  10.0000 350.0000  1.70000000  1004",
};

inline const std::vector<std::string> Sp3Lines = {
    "#cP2012 11  1  0  0  0.00000000       2 ORBIT IGS08 HLM  TEST",
    "*  2012 11  1  0  0  0.00000000",
    "PT01 -16851.871939   2781.596914  24169.753071   1237.468695",
    "*  2012 11  1  0  5  0.00000000",
    "PT01 -17003.887433   2070.738693  24134.672634   1237.493492",
    "EOF",
};

inline const std::vector<std::string> ErpLines = {
    "version 2",
    "EOP  SOLUTION",
    "  MJD         X        Y     UT1-UTC    LOD",
    "               10**-6\"        .1us    .1us/d",
    "56232.50   145507   311622   3469742  10253      4      5       0      8",
};

// kovarin.ini: title, element file, its pattern, object pattern, one
// fitting file with its ERP file, one comparison file with its ERP file.
inline const std::vector<std::string> KovarinSettings = {
    "robustness", "elements.txt", "TESTSAT", "PT01", "1", "fit.sp3", "fit.erp", "1", "cmp.sp3", "cmp.erp",
};

// tessoma.ini: the same fitting part, then one grid of three epochs from
// the fit epoch on, every 300 s.
inline const std::vector<std::string> TessomaSettings = {
    "robustness", "elements.txt", "TESTSAT", "PT01", "1", "fit.sp3", "fit.erp",
    "1", "2012 11  1  0  0  0", "2012 11  1  0 10  0", "300",
};

// The lines with line i (from 0) replaced; past the end they are appended.
inline std::vector<std::string> With(std::vector<std::string> lines, std::size_t i, const std::string& line) {
    if (i < lines.size()) lines[i] = line;
    else lines.push_back(line);
    return lines;
}

// The first n lines.
inline std::vector<std::string> Head(const std::vector<std::string>& lines, std::size_t n) {
    return std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
}

// Writes the whole data set into the working directory.
inline void WriteDataSet() {
    WriteBytes("elements.txt", Joined(ElementLines));
    WriteBytes("fit.sp3", Joined(Sp3Lines));
    WriteBytes("cmp.sp3", Joined(Sp3Lines));
    WriteBytes("fit.erp", Joined(ErpLines));
    WriteBytes("cmp.erp", Joined(ErpLines));
    WriteBytes("kovarin.ini", Joined(KovarinSettings));
    WriteBytes("tessoma.ini", Joined(TessomaSettings));
}

// A run of a program in process, in the working directory: its exit
// status, what it wrote to the console and to standard error, its report,
// and whether scratch files were left.
struct ProgramRun {
    int status = -1;
    std::string console;
    std::string errors;
    std::string report;
    bool positionsLeft = false;
    bool partialsLeft = false;
};

inline ProgramRun RunInProcess(const std::string& program) {
    std::ostringstream console, errors;
    std::streambuf* const out = std::cout.rdbuf(console.rdbuf());
    std::streambuf* const err = std::cerr.rdbuf(errors.rdbuf());
    ProgramRun run;
    try {
        run.status = program == "kovarin" ? kovarin::RunPrediction() : tessoma::RunRestoration();
    } catch (...) {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
        throw;
    }
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::cout.clear();
    run.console = console.str();
    run.errors = errors.str();
    run.report = Text(program + ".prt");
    run.positionsLeft = fs::exists("xyz.tmp");
    run.partialsLeft = fs::exists("der.tmp");
    return run;
}

// One row of a program table: the files that differ from the data set
// (name and bytes; a name with the bytes Missing is deleted), the program,
// and the expected end: the exit status, and for a failure the file and
// line named in the one failure line (line 0: none, -1: not checked) and a
// fragment of it; for a complete run (status 0) a fragment of the console
// (a warning or note), or nothing.
inline const std::string Missing = "\x01<missing>";

struct ProgramRow {
    std::string name;
    std::string program;
    std::map<std::string, std::string> files;
    int status;
    std::string file;
    long line;
    std::string fragment;
};

// Runs the row in a fresh working directory and checks its outcome, and
// what holds for every run: no crash, exactly one failure line after a
// failure, none after a complete run, no nan or inf in the report (but in
// echoes of input lines), and no scratch file left after a complete run.
inline void CheckProgramRow(const ProgramRow& row) {
    SCOPED_TRACE(row.program + ": " + row.name);
    const WorkingDirectory dir("robust");
    WriteDataSet();
    for (const auto& [name, bytes] : row.files) {
        if (bytes == Missing) fs::remove(name);
        else WriteBytes(name, bytes);
    }
    const ProgramRun run = RunInProcess(row.program);
    EXPECT_EQ(run.status, row.status) << run.errors << run.console.substr(0, 3000);
    // The report echoes some input lines (the element set); only a line that
    // is not such an echo counts.
    for (const std::string& line : Lines(run.report)) {
        if (!HoldsNonFinite(line)) continue;
        bool echoed = false;
        for (const auto& [name, bytes] : row.files) echoed = echoed || bytes.find(line) != std::string::npos;
        EXPECT_TRUE(echoed) << "a report line with a non-finite number: " << line;
    }
    if (row.status == 0) {
        EXPECT_EQ(run.errors, "");
        EXPECT_NE(run.console.find(row.fragment), std::string::npos) << run.console.substr(0, 3000);
        EXPECT_FALSE(run.positionsLeft) << "a complete run deletes xyz.tmp";
        EXPECT_FALSE(run.partialsLeft) << "a complete run deletes der.tmp";
        return;
    }
    const auto lines = Lines(run.errors);
    ASSERT_EQ(lines.size(), 1u) << "exactly one failure line:\n" << run.errors;
    const std::string& failure = lines[0];
    EXPECT_EQ(failure.rfind(row.program + ": ", 0), 0u) << failure;
    EXPECT_NE(failure.find(row.fragment), std::string::npos) << failure;
    if (row.status != 1) {
        EXPECT_NE(failure.find("(I/O error " + std::to_string(row.status) + ")"), std::string::npos) << failure;
        EXPECT_NE(failure.find("file '" + row.file + "'"), std::string::npos) << failure;
        if (row.line > 0) {
            EXPECT_NE(failure.find("', line " + std::to_string(row.line) + ": "), std::string::npos) << failure;
        } else if (row.line == 0) {
            EXPECT_NE(failure.find("file '" + row.file + "': "), std::string::npos) << failure;
        }
    }
}

}  // namespace robust
