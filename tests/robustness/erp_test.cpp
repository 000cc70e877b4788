// Malformed ERP files.  Their documented tolerance: a named ERP file that
// cannot be used gives a console warning with the reason, and xp, yp and
// UT1 - UTC are 0 for its SP3 file; the run goes on.  Values beyond what
// the Earth can do stop the run; values taken days from their line get a
// warning.  The reader on its own, on the text in memory (every row; a
// missing file by its name), then the warning in a whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/fit/improve.h"
#include "tests/robustness/fixtures.h"

namespace {

using robust::ErpLines;
using robust::Joined;
using robust::With;

// ErpLines: 3 the units line, 4 the first data line.
std::string Data(const std::string& line) { return Joined(With(ErpLines, 4, line)); }

// One case for the reader. A row with found true must leave the reason empty; a row with found
// false needs a non-empty fragment here, because a search for an empty string succeeds in whatever
// reason the reader gives.
struct ErpRow {
    std::string name;
    // The marker is recognised by comparing the text itself, so it takes the place of file
    // contents and is not fed to the parser. An empty string is a different case: a file that
    // exists and holds nothing.
    std::string bytes;   // the file; Missing: no file
    bool found;
    std::string problem;  // fragment of the reason when not found
};

TEST(MalformedErp, ReaderRows) {
    std::string noFinalNewline = Joined(ErpLines);
    // Takes off the last character of the joined text, so that the last data line ends at the end
    // of the file instead of at a line end.
    noFinalNewline.pop_back();
    std::string nul = ErpLines[4];
    // The NUL is set by index because a std::string built from a C string literal would stop at
    // it. The string keeps its length, so the fields after the NUL are still in the line and the
    // reader has to cope with a NUL in the middle.
    nul[12] = '\0';
    const std::vector<ErpRow> rows = {
        {"complete", Joined(ErpLines), true, ""},
        {"missing", robust::Missing, false, "file not found"},
        {"empty", "", false, "no units line with 10**-6\""},
        {"no units line", Joined({ErpLines[0], ErpLines[1], ErpLines[2], ErpLines[4]}), false, "no units line"},
        {"ends with the units line", Joined(robust::Head(ErpLines, 4)), false,
         "no data line after the units line (line 4)"},
        {"data line of two fields", Data("56232.50   145507"), false,
         "data line 5 does not begin with MJD, xp, yp, UT1-UTC and LOD as numbers"},
        {"data line empty", Data(""), false, "no data line after the units line (line 4)"},
        {"MJD not a number", Data("5623x.50   145507   311622   3469742  10253"), false, "does not begin with MJD"},
        {"xp with a point", Data("56232.50   1455.7   311622   3469742  10253"), false, "does not begin with MJD"},
        {"yp a word", Data("56232.50   145507   abcdef   3469742  10253"), false, "does not begin with MJD"},
        {"UT1-UTC '--5'", Data("56232.50   145507   311622       --5  10253"), false, "does not begin with MJD"},
        {"LOD missing", Data("56232.50   145507   311622   3469742"), false, "does not begin with MJD"},
        {"xp beyond 32 bits", Data("56232.50   99999999999   311622   3469742  10253"), false,
         "does not begin with MJD"},
        {"MJD nan", Data("nan   145507   311622   3469742  10253"), false, "does not begin with MJD"},
        {"MJD 1e30", Data("1e30   145507   311622   3469742  10253"), false, "the MJD 1e30 is not a date of 1900 to 2099"},
        {"MJD -5", Data("-5   145507   311622   3469742  10253"), false, "is not a date of 1900 to 2099"},
        {"MJD 1e4931 (UT1-UTC at an epoch would overflow)", Data("1e4931   145507   311622   3469742  10253"),
         false, "is not a date"},
        {"NUL in the data line", Joined(With(ErpLines, 4, nul)), false, "does not begin with MJD"},
        {"CR LF line ends", Joined(ErpLines, "\r\n"), true, ""},
        {"no final newline", noFinalNewline, true, ""},
        {"CR-only line ends: one line", Joined(ErpLines, "\r"), false,
         "no data line after the units line (line 1); the file ends lines with a bare carriage return"},
        {"data line longer than 254 characters: its first part is used", Data(ErpLines[4] + std::string(300, ' ')),
         true, ""},
        {"units line longer than 254 characters: its rest is no data line",
         Joined(With(ErpLines, 3, ErpLines[3] + std::string(300, ' '))), true, ""},
        {"binary junk", robust::BinaryJunk(), false, "no units line"},
        {"a gzip file", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + robust::BinaryJunk(), false,
         "no units line with 10**-6\"; the file looks compressed (gzip): uncompress it first, e.g. with gzip -d"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared outside the lambda so that the result is still there for the checks after
        // Capture; a new object for each row keeps one row's values out of the next.
        orbitlib::EarthOrientation e;
        const robust::Outcome outcome = robust::Capture([&] {
            if (row.bytes == robust::Missing) {
                // The directory object has to be a named local: it must outlive the read below,
                // which looks for f.erp relative to the current directory. Nothing creates that
                // file, so the open fails.
                const robust::WorkingDirectory dir("erp");
                e = orbitlib::ReadEarthOrientation("f.erp");
                // Leaves the lambda, not the test: the checks below run for the missing file as
                // well.
                return;
            }
            std::istringstream in(row.bytes);
            // The overload that takes a stream reads the text in memory; here the name opens
            // nothing.
            e = orbitlib::ReadEarthOrientation(in, "f.erp");
        });
        // An unusable ERP file has to come back as a result with a reason, not as an exception.
        // ASSERT ends the whole test at the first row that breaks this, so the rows after it are
        // not run.
        ASSERT_EQ(outcome.kind, robust::Outcome::Kind::Done) << robust::Describe(outcome);
        EXPECT_EQ(e.found, row.found) << e.problem;
        if (row.found) {
            EXPECT_EQ(e.problem, "");
            // MJD 56232.5 is the date of the first data line in these rows, so the value is asked
            // for at a line and not far from one. Only finiteness is checked, since this test is
            // about acceptance and not about the numbers.
            EXPECT_TRUE(std::isfinite(orbitlib::EarthOrientationAt(e, 56232.5L).ut1MinusUtc));
        } else {
            EXPECT_NE(e.problem.find(row.problem), std::string::npos) << e.problem;
            // Asking for values from a result that was not found is allowed, and callers may do so
            // without testing found first. The comparisons with 0 are exact because no rounding
            // may enter here.
            const orbitlib::OrientationValues v = orbitlib::EarthOrientationAt(e, 56232.5L);
            EXPECT_EQ(v.xp, 0.0L);
            EXPECT_EQ(v.yp, 0.0L);
            EXPECT_EQ(v.ut1MinusUtc, 0.0L) << "UT1-UTC is 0 when the file is not used";
        }
    }
}

// Neither name gives a usable file, and found is false for both. They differ in the reason: empty
// for the blank name, so there is nothing to warn of, and filled for the directory.
TEST(MalformedErp, BlankNameAndDirectory) {
    const robust::WorkingDirectory dir("erp");
    const orbitlib::EarthOrientation blank = orbitlib::ReadEarthOrientation("    ");
    EXPECT_FALSE(blank.found);
    EXPECT_EQ(blank.problem, "") << "a blank ERP line means no ERP file: no warning";
    // The dot is the temporary directory made above, so this name exists and can be looked up but
    // is not a file.
    const orbitlib::EarthOrientation directory = orbitlib::ReadEarthOrientation(".");
    EXPECT_FALSE(directory.found);
    EXPECT_NE(directory.problem.find("a directory"), std::string::npos) << directory.problem;
}

// Data lines of 2016-12-27 to 2017-01-03 with values of the size of the
// published ones: UT1 - UTC runs down by the LOD of each day and steps up
// by the leap second that ends 2016-12-31 (MJD 57753) between the lines of
// MJD 57753.50 and 57754.50.
std::string AcrossTheLeapSecond(std::size_t line, const std::string& text) {
    std::vector<std::string> lines = robust::Head(ErpLines, 4);
    // UT1 - UTC and LOD are in units of 0.1 microseconds. Each step is minus the mean of the two
    // LODs: from -4045000 to -4058300 is -13300, the mean of 13500 and 13100. Across the leap
    // second it is 10000000 - 11150, from -4095150 to 5893700. A value changed here without its
    // neighbours breaks this relation.
    for (const char* data : {"57749.50    22500   285200  -4045000  13500", "57750.50    21800   285900  -4058300  13100",
                             "57751.50    21100   286700  -4071150  12600", "57752.50    20500   287400  -4083450  12000",
                             "57753.50    19900   288100  -4095150  11400", "57754.50    19300   288700   5893700  10900",
                             "57755.50    18800   289300   5882950  10600", "57756.50    18200   289800   5872450  10400"})
        lines.push_back(data);
    return Joined(line == 0 ? lines : With(lines, line, text));
}

// Values beyond what the Earth can do are a damaged file, refused naming
// the line, the first data line included; values at the bounds are used.
// So is a step of UT1 - UTC from one line to the next that the LOD and the
// leap seconds between their dates do not explain (by more than 0.5 s).
TEST(MalformedErp, ImpossibleValuesAreRefused) {
    struct Row {
        const char* name;
        std::string bytes;
        long line;           // 0: used
        const char* reason;  // fragment of the refusal
    } rows[] = {
        {"xp at the 32-bit limit", Data("56232.50   2147483647   311622   3469742  10253"), 5, "xp 2147.483647\""},
        {"xp just beyond 2\"", Data("56232.50   2000001   311622   3469742  10253"), 5, "beyond 2\" from the"},
        {"yp -2.000001\"", Data("56232.50   145507   -2000001   3469742  10253"), 5, "yp -2.000001\""},
        {"UT1-UTC 0.9000001 s", Data("56232.50   145507   311622   9000001  10253"), 5, "UT1-UTC 0.9000001 s is beyond 0.9 s"},
        {"LOD -10.0001 ms", Data("56232.50   145507   311622   3469742  -100001"), 5, "LOD -0.0100001 s is beyond 10 ms"},
        {"a later line beyond", Joined(With(ErpLines, 5, "56233.50   145507   311622  -9999999  10253")), 6,
         "data line 6 of the ERP file: UT1-UTC -0.9999999 s"},
        {"every value at its bound", Data("56232.50  -2000000   2000000  -9000000  100000"), 0, ""},
        {"UT1-UTC 1 s down from the line before, no leap second between",
         Joined(With(ErpLines, 5, "56233.50   145507   311622  -6540258  10253")), 6,
         "UT1-UTC changes by -1.0010000 s from line 5 (MJD 56232.50, 0.3469742 s) to this line (MJD 56233.50, "
         "-0.6540258 s), where their LOD and the change of TAI - UTC between the dates (+0 s) give -0.0010253 s: a jump of "
         "-1.0 s that no leap second explains"},
        {"UT1-UTC 1 s up, no leap second between",
         Joined(With(With(ErpLines, 4, "56232.50   145507   311622  -4000000  10253"), 5,
                     "56233.50   145507   311622   5989747  10253")),
         6, "from line 5 (MJD 56232.50, -0.4000000 s) to this line (MJD 56233.50, 0.5989747 s)"},
        {"a line 1 s off ten days after the line before",
         Joined(With(ErpLines, 5, "56242.50   145507   311622  -6632788  10253")), 6, "a jump of -1.0 s"},
        {"the lines of 2016-12-27 to 2017-01-03, across the leap second", AcrossTheLeapSecond(0, ""), 0, ""},
        {"that table without the step of the leap second",
         AcrossTheLeapSecond(9, "57754.50    19300   288700  -4106300  10900"), 10,
         "from line 9 (MJD 57753.50, -0.4095150 s) to this line (MJD 57754.50, -0.4106300 s), "
         "where their LOD and the change of TAI - UTC between the dates (+1 s) give +0.9988850 s: a jump of -1.0 s"},
        {"a step 0.4 s off what the LOD gives: used",
         Joined(With(ErpLines, 5, "56233.50   145507   311622   -540511  10253")), 0, ""},
        {"a step 0.6 s off: refused", Joined(With(ErpLines, 5, "56233.50   145507   311622  -2540511  10253")), 6,
         "a jump of -0.6 s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.bytes);
        // The try block stands inside the loop so that a refusal ends only its own row. An
        // exception that is not an IoError is not caught here and fails the test.
        try {
            const orbitlib::EarthOrientation e = orbitlib::ReadEarthOrientation(in, "f.erp");
            // Reached only when the reader returned normally, so a row that should have been
            // refused fails at this check.
            EXPECT_EQ(row.line, 0) << "not refused";
            EXPECT_TRUE(e.found) << e.problem;
        } catch (const orbitlib::IoError& error) {
            EXPECT_EQ(error.Code(), orbitlib::IoInvalidNumber);
            EXPECT_EQ(error.File(), "f.erp");
            EXPECT_EQ(error.Line(), row.line);
            EXPECT_NE(error.Reason().find(row.reason), std::string::npos) << error.Reason();
        }
    }
}

// Two outcomes are told apart: a file that is not used or is far from the epochs gives a warning
// and status 0, while a UT1 - UTC carried beyond 0.9 s stops the run with 106 and names the data
// line it was carried from.
TEST(MalformedErp, WarningInAWholeRun) {
    // The carried values can be recomputed. With LOD 0 the line a year before gives 0.3469742 + 1
    // s for the leap second, so 1.347 s. The line of MJD 54000.50 with an LOD of 3 ms gives
    // 0.3469742 - 2231.5 * 0.003 + 2 s for the leap seconds of 2009-01-01 and 2012-07-01, so
    // -4.348 s. Changing a date or an LOD here means working out the expected text again.
    const std::vector<robust::ProgramRow> rows = {
        {"fitting ERP file missing", "kovarin", {{"fit.erp", robust::Missing}}, 0, "", 0,
         "warning: ERP file 'fit.erp' not used (file not found): xp, yp and UT1-UTC are taken as 0"},
        {"fitting ERP data line not numbers", "kovarin", {{"fit.erp", Data("junk")}}, 0, "", 0,
         "warning: ERP file 'fit.erp' not used (data line 5 does not begin with MJD"},
        {"comparison ERP file of binary junk", "kovarin", {{"cmp.erp", robust::BinaryJunk()}}, 0, "", 0,
         "warning: ERP file 'cmp.erp' not used (no units line"},
        // The data set's epochs are 2012-10-31 23:59:44 UTC (0 h GPS of 11-01) on.
        {"ERP line months before the SP3 epochs: used, with the distance", "kovarin",
         {{"fit.erp", Data("56123.50   145507   311622   3469742      0")}}, 0, "", 0,
         "warning: ERP file 'fit.erp': xp, yp and UT1-UTC are taken up to 108.5 days from a data line for the "
         "epochs of 'fit.sp3' (epoch MJD 56232.0102, nearest line MJD 56123.50)"},
        {"ERP line a year before: carried over the leap second of 2012-07-01 to 1.347 s, refused", "kovarin",
         {{"fit.erp", Data("55866.50   145507   311622   3469742      0")}}, 106, "fit.erp", 5,
         "365.5 days away, is 1.347 s, beyond the 0.9 s"},
        {"ERP line 3.5 days away: a warning", "kovarin", {{"cmp.erp", Data("56235.50   145507   311622   3469742  10253")}},
         0, "", 0, "xp, yp and UT1-UTC are taken up to 3.5 days from a data line for the epochs of 'cmp.sp3'"},
        {"UT1-UTC carried over years by the LOD: beyond 0.9 s, refused", "kovarin",
         {{"fit.erp", Data("54000.50   145507   311622   3469742  30000")}}, 106, "fit.erp", 5,
         "UT1-UTC carried from the data line of MJD 54000.50 to the epoch MJD 56231.9998, 2231.5 days away, is "
         "-4.348 s"},
        {"tessoma: a grid far from the ERP lines", "tessoma",
         {{"tessoma.ini", Joined(With(With(robust::TessomaSettings, 8, "2012 11 11  0  0  0"), 9,
                                      "2012 11 11  0 10  0"))}},
         0, "", 0, "taken up to 9.5 days from a data line for the epochs of grid 1"},
        {"tessoma: the grids' ERP file (the last fitting one) with a date of 1e30", "tessoma",
         {{"fit.erp", Data("1e30   145507   311622   3469742  10253")}}, 0, "", 0,
         "warning: ERP file 'fit.erp' not used (data line 5: the MJD 1e30 is not a date of 1900 to 2099)"},
    };
    for (const auto& row : rows) robust::CheckProgramRow(row);
}

}  // namespace
