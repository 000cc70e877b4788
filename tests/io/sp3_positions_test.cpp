// The observation input: the ERP reader in both of its layouts, the SP3
// reader writing xyz.tmp (layout A), the time-grid writer (layout B), and
// their refusals; small fixtures written by the tests, and the real SP3 and
// ERP files of the shared data when they are present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "orbitlib/io/calendar.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/failure.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/positions_file.h"
#include "orbitlib/io/text_file.h"
#include "tests/support/check.h"
#include "tests/support/files.h"

namespace {

using namespace orbitlib;
using orbittest::FileLines;
using orbittest::Text;
using orbittest::WorkingDirectory;
using orbittest::WriteLines;

// IGS weekly "version 2" layout: units line without parentheses.
const std::vector<std::string> WeeklyErp = {
    "version 2",
    "EOP  SOLUTION",
    "  MJD         X        Y     UT1-UTC    LOD   Xsig   Ysig   UTsig LODsig  Nr Nf Nt     Xrt    Yrt  Xrtsig "
    "Yrtsig   dpsi    deps",
    "               10**-6\"        .1us    .1us/d    10**-6\"     .1us  .1us/d                10**-6\"/d    "
    "10**-6\"/d        10**-6",
    "56232.50   145507   311622   3469742  10240      4      5       0      8   0  0  0    -996    163      13  "
    "    14      0       0",
    "56233.50   144461   311497   3460025   9177      4      5       0      8   0  0  0    -812    -69      14  "
    "    14      0       0",
};

// Ultra-rapid layout: units in parentheses, fields in fixed columns.
const std::vector<std::string> UltraRapidErp = {
    "version 1",
    "EOP  SOLUTION",
    "  MJD      X        Y     UT1-UTC    LOD   Xsig   Ysig   UTsig LODsig  Nr Nf Nt     Xrt    Yrt  Xrtsig Yrtsig",
    "         (10**-6\")        (0.1 usec)    (10**-6\")     (0.1 usec)              (10**-6\"/d)    (10**-6\"/d)",
    "56232.50  145507  311622  3469742  10240     4     5      0      8   0  0  0    -996    163     13     14",
};

// Two vehicles, a header line holding the pattern before the first epoch
// (not a position), a missing position (all zero) at 18 h, and a last epoch
// after the ERP reference date.
const std::vector<std::string> FitSp3 = {
    "#cP2012 11  1  0  0  0.00000000       4 u+U   IGb08 FIT  TUM",
    "%c M  cc UTC ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc",
    "/* PE11 named in a comment of the header",
    "*  2012 11  1  0  0  0.00000000",
    "PJ01 -33233.030001  25471.886090   -502.261274    -17.865529",
    "PE11 -16851.871939   2781.596914  24169.753071   1237.468695",
    "*  2012 11  1  0  5  0.00000000",
    "PE11 -17003.887433   2070.738693  24134.672634   1237.493492",
    "PE12 -16535.916819 -17212.100266  17504.636723    407.346459",
    "*  2012 11  1 18  0  0.00000000",
    "PE11      0.000000      0.000000      0.000000 999999.999999",
    "*  2012 11  1 18  5  0.00000000",
    "PE11  10441.629456  26753.360709  -7170.806863     11.065868",
    "EOF",
};

// The layout-A lines of FitSp3 (UTC epochs) with WeeklyErp, to the
// character.  Before the first ERP line (MJD 56232.5) the pole is that
// line's and UT1 - UTC is carried with its LOD 0.001024 s/day: half a day
// before it 0.3469742 + 0.5 x 0.001024 = 0.3474862 s.  At 18:05, between
// the two lines (f = 21900/86400 = 0.2534722 of the way), every value is
// interpolated: xp 0.145507 - f 0.001046 = 0.1452419, yp 0.311622 -
// f 0.000125 = 0.3115903, UT1 - UTC 0.3469742 - f 0.0009717 = 0.3467279 s.
const std::vector<std::string> FitPositions = {
    "pattern in file to find object  'PE11'",
    "the first  file with  SP3 data  'fit.sp3'",
    "56232.0000000000 -16851.871939   2781.596914  24169.753071  0.145507  0.311622  0.3474862",
    "56232.0034722222 -17003.887433   2070.738693  24134.672634  0.145507  0.311622  0.3474826",
    "56232.7534722222  10441.629456  26753.360709  -7170.806863  0.145242  0.311590  0.3467279",
};

// The first line of an SP3 file of version c.
const std::string Sp3cFirstLine = "#cP2012 11  1  0  0  0.00000000       1 u+U   IGb08 FIT  TUM";

struct Outputs {
    std::ostringstream console;
    TextWriter report{"report.prt", TextWriter::Mode::Create};
    OutputContext out{console, report};
};

using orbittest::CaughtIoError;

TEST(ReadEarthOrientation, BothLayoutsGiveTheSameValues) {
    WorkingDirectory dir("erp");
    WriteLines("weekly.erp", WeeklyErp);
    WriteLines("ultra.erp", UltraRapidErp);
    const EarthOrientation weekly = ReadEarthOrientation("weekly.erp");
    const EarthOrientation ultra = ReadEarthOrientation("  ultra.erp   ");
    EXPECT_EQ(weekly.lines.size(), 2u);
    EXPECT_EQ(ultra.lines.size(), 1u);
    for (EarthOrientation e : {weekly, ultra}) {
        e.lines.resize(1);
        EXPECT_TRUE(e.found);
        EXPECT_TRUE(e.problem.empty());
        const EarthOrientationLine& line = e.lines[0];
        EXPECT_EQ(line.referenceDate, 56232.5L);
        // The scaled values are the integer times the extended scale, as
        // the reader forms them (the pole in radians): compared exactly.
        EXPECT_EQ(line.xp, 145507.0L * 1e-06L * orbitlib::ArcsecondToRadian);
        EXPECT_EQ(line.yp, 311622.0L * 1e-06L * orbitlib::ArcsecondToRadian);
        EXPECT_EQ(line.ut1MinusUtc, 3469742.0L * 1e-07L);
        EXPECT_EQ(line.lengthOfDay, 10240.0L * 1e-07L);
    }
}

TEST(ReadEarthOrientation, UnusableFilesGiveAbsentValuesWithAReason) {
    WorkingDirectory dir("erp_bad");
    auto with = [](std::vector<std::string> lines, std::size_t index, std::string replacement) {
        lines[index] = std::move(replacement);
        return lines;
    };
    WriteLines("nounits.erp", with(WeeklyErp, 3, "               10**-6        .1us"));
    WriteLines("nodata.erp", std::vector<std::string>(WeeklyErp.begin(), WeeklyErp.begin() + 4));
    WriteLines("letters.erp", with(WeeklyErp, 4, "56232.50   145507   abc   3469742  10240"));
    WriteLines("short.erp", with(WeeklyErp, 4, "56232.50   145507   311622   3469742"));
    WriteLines("huge.erp", with(WeeklyErp, 4, "56232.50   145507   311622   3469742  9999999999"));
    WriteLines("realxp.erp", with(WeeklyErp, 4, "56232.50   145507.5   311622   3469742  10240"));
    WriteLines("empty.erp", {});
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.erp", "file not found"},
        {"nounits.erp", "no units line"},
        {"nodata.erp", "no data line"},
        {"letters.erp", "does not begin with MJD"},
        {"short.erp", "does not begin with MJD"},
        {"huge.erp", "does not begin with MJD"},
        {"realxp.erp", "does not begin with MJD"},
        {"empty.erp", "no units line"},
    };
    for (const auto& c : cases) {
        const EarthOrientation e = ReadEarthOrientation(c.name);
        EXPECT_FALSE(e.found) << c.name;
        EXPECT_NE(e.problem.find(c.reason), std::string::npos) << c.name << ": " << e.problem;
        EXPECT_TRUE(e.lines.empty()) << c.name;
        const OrientationValues v = EarthOrientationAt(e, 56232.0L);
        EXPECT_EQ(v.xp, 0.0L) << c.name;
        EXPECT_EQ(v.yp, 0.0L) << c.name;
        EXPECT_EQ(v.ut1MinusUtc, 0.0L) << c.name;
    }
    const EarthOrientation none = ReadEarthOrientation("   ");
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.problem.empty()) << "a blank name is no file named: nothing to warn about";
}

TEST(EpochLineToMjd, WholeSecondsOnly) {
    const Real base = 56232.0L;  // 2012-11-01 0 h
    EXPECT_EQ(*EpochLineToMjd("*  2012 11  1  0  0  0.00000000"), base);
    // 30 s and the 59 whole seconds of 59.5 s: the day fraction is formed
    // by CalendarToMjd, compared to a few units of the last place.
    EXPECT_VVD(*EpochLineToMjd("*  2012 11  1  0  0 30.00000000"), base + 30.0L / 86400.0L, 1e-12L, "30 s");
    EXPECT_VVD(*EpochLineToMjd("*  2012 11  1  0  0 59.50000000"), base + 59.0L / 86400.0L, 1e-12L,
               "59.5 s gives 59 whole seconds");
    EXPECT_VVD(*EpochLineToMjd("*  2012 11  1 23 55  0.00000000"), base + 86100.0L / 86400.0L, 1e-12L, "23:55");
    EXPECT_FALSE(EpochLineToMjd("*  2012 xx  1  0  0  0.00000000")) << "a month that is no integer";
    EXPECT_FALSE(EpochLineToMjd("*  2012 11  1  0  0")) << "a line that ends before the seconds";
}

TEST(LoadSp3Positions, LayoutALinesToTheCharacter) {
    WorkingDirectory dir("sp3_layout");
    WriteLines("fit.sp3", FitSp3);
    WriteLines("fit.erp", WeeklyErp);
    Outputs o;
    LoadSp3Positions(1, " PE11 ", "fit.sp3", "fit.erp", o.out);
    o.report.Close();
    EXPECT_EQ(FileLines("xyz.tmp"), FitPositions);
    EXPECT_EQ(FileLines("report.prt"),
              (std::vector<std::string>{"pattern in file    'PE11'", "file with  data    'fit.sp3'"}));

    const std::string console = o.console.str();
    EXPECT_EQ(console.rfind("pattern in file    'PE11'\nfile with  data    'fit.sp3'\n", 0), 0u)
        << "the echo comes first on the console:\n"
        << console;
    EXPECT_NE(console.find("*  2012 11  1  0  5  0.00000000" + Fixed(56232.0L + 300.0L / 86400.0L, 25, 10) + "\n"),
              std::string::npos)
        << "each epoch line is echoed with its MJD (25, 10)";
    EXPECT_NE(console.find("\nPE11 -17003.887433   2070.738693  24134.672634   1237.493492\n"), std::string::npos);
    EXPECT_EQ(console.find("PJ01"), std::string::npos) << "other vehicles are not echoed";
    EXPECT_NE(console.find("note: no position at epoch 2012 11  1 18  0  0.00000000"), std::string::npos)
        << "the zero position is named by its epoch:\n"
        << console;
    EXPECT_EQ(console.find("warning"), std::string::npos);
}

TEST(LoadSp3Positions, CrLfAndLfGiveTheSameFile) {
    WorkingDirectory dir("sp3_crlf");
    WriteLines("lf.sp3", FitSp3, "\n");
    WriteLines("crlf.sp3", FitSp3, "\r\n");
    WriteLines("lf.erp", WeeklyErp, "\n");
    WriteLines("crlf.erp", WeeklyErp, "\r\n");
    Outputs o;
    LoadSp3Positions(1, "PE11", "lf.sp3", "lf.erp", o.out, "lf.tmp");
    LoadSp3Positions(1, "PE11", "crlf.sp3", "crlf.erp", o.out, "crlf.tmp");
    std::string lf = Text("lf.tmp");
    std::string crlf = Text("crlf.tmp");
    // Only the file names of the second header line differ.
    lf.replace(lf.find("lf.sp3"), 6, "x.sp3");
    crlf.replace(crlf.find("crlf.sp3"), 8, "x.sp3");
    EXPECT_EQ(crlf, lf);
    EXPECT_EQ(crlf.find('\r'), std::string::npos);
}

TEST(LoadSp3Positions, SecondFileAppendsWithoutHeader) {
    WorkingDirectory dir("sp3_append");
    WriteLines("fit.sp3", FitSp3);
    WriteLines("fit.erp", WeeklyErp);
    WriteLines("next.sp3", {Sp3cFirstLine, "%c M  cc UTC ccc", "*  2012 11  2  0  0  0.00000000",
                            "PE11 -16851.871939   2781.596914  24169.753071"});
    Outputs o;
    LoadSp3Positions(1, "PE11", "fit.sp3", "fit.erp", o.out);
    LoadSp3Positions(2, "PE11", "next.sp3", "", o.out);
    std::vector<std::string> expected = FitPositions;
    expected.push_back("56233.0000000000 -16851.871939   2781.596914  24169.753071  0.000000  0.000000  0.0000000");
    EXPECT_EQ(FileLines("xyz.tmp"), expected) << "no ERP file: the orientation columns are zero";
    EXPECT_EQ(o.console.str().find("warning"), std::string::npos) << "a blank ERP line names no file";

    LoadSp3Positions(1, "PE11", "next.sp3", "", o.out);
    EXPECT_EQ(FileLines("xyz.tmp").size(), 3u) << "file number 1 creates the file anew";
}

// A pattern that two lines of one epoch hold (the position and the velocity
// line of a vehicle, or two vehicles) would give the fit two positions at
// one instant: refused, naming the epoch and both lines.
TEST(LoadSp3Positions, TwoPositionsAtOneEpochAreRefused) {
    WorkingDirectory dir("sp3_velocity");
    WriteLines("pv.sp3", {Sp3cFirstLine, "%c M  cc UTC ccc", "*  2012 11  1  0  0  0.00000000",
                          "PE11 -16851.871939   2781.596914  24169.753071",
                          "VE11  -1234.567890  12345.678901  -2345.678901", "PE12 1.0 2.0 3.0"});
    Outputs o;
    const IoError e = CaughtIoError([&] { LoadSp3Positions(1, "E11", "pv.sp3", "none.erp", o.out); });
    EXPECT_EQ(e.Code(), IoInvalidNumber);
    EXPECT_EQ(e.Line(), 5);
    EXPECT_EQ(e.Reason(), "two positions of the object at the epoch 2012 11  1  0  0  0.00000000: lines 4 and 5 "
                          "both hold the pattern 'E11'; give a pattern that only the position lines of one vehicle "
                          "hold (e.g. PE11, not E11 or PE1)");
    EXPECT_NE(o.console.str().find("warning: ERP file 'none.erp' not used (file not found)"), std::string::npos)
        << o.console.str();
    const IoError two = CaughtIoError([&] { LoadSp3Positions(1, "PE1", "pv.sp3", "", o.out); });
    EXPECT_NE(two.Reason().find("lines 4 and 6 both hold the pattern 'PE1'"), std::string::npos) << two.Reason();
}

TEST(LoadSp3Positions, RefusalsNameTheFileAndTheLine) {
    WorkingDirectory dir("sp3_refusals");
    WriteLines("noepoch.sp3", {"#cP2012 11  1  0  0  0.00000000", "PE11 -16851.871939   2781.596914  24169.753071"});
    WriteLines("badpos.sp3",
               {Sp3cFirstLine, "*  2012 11  1  0  0  0.00000000", "PE11 -16851.871939   2781.5x6914  24169.753071"});
    WriteLines("shortpos.sp3", {Sp3cFirstLine, "*  2012 11  1  0  0  0.00000000", "PE11 -16851.871939"});
    WriteLines("badepoch.sp3", {Sp3cFirstLine, "/*", "*  2012 11  1  0 xx  0.00000000", "PE11 1.0 2.0 3.0"});
    WriteLines("early.sp3", {"#aP1971 12 31  0  0  0.00000000", "*  1971 12 31 12  0  0.00000000", "PE11 1.0 2.0 3.0"});
    WriteLines("noheader.sp3", {"*  2012 11  1  0  0  0.00000000", "PE11 1.0 2.0 3.0"});
    WriteLines("version.sp3", {"#eP2012 11  1  0  0  0.00000000", "*  2012 11  1  0  0  0.00000000"});
    WriteLines("system.sp3",
               {Sp3cFirstLine, "+    1   E11", "%c E  cc GST ccc cccc", "%c cc cc GPS ccc cccc", "*  2012 11  1  0  0  0.0"});
    Outputs o;
    struct Case {
        const char* file;
        int code;
        long line;
        const char* reason;
    } cases[] = {
        {"noepoch.sp3", IoReadPastEnd, 0, "no epoch line"},
        {"badpos.sp3", IoInvalidNumber, 3, "Y of the position"},
        {"shortpos.sp3", IoInvalidNumber, 3, "Y of the position"},
        {"badepoch.sp3", IoInvalidNumber, 3, "epoch line"},
        {"early.sp3", IoInvalidNumber, 2, "an epoch in GPS before 1972"},
        {"noheader.sp3", IoInvalidNumber, 1, "the first line '*  2012 11  1  0  0 ...' is no SP3 header line"},
        {"version.sp3", IoInvalidNumber, 1, "is no SP3 header line of version a, b, c or d"},
        {"system.sp3", IoInvalidNumber, 3, "time system 'GST' in columns 10-12 of the first %c line"},
        {"missing.sp3", IoFileNotFound, 0, "file not found"},
    };
    for (const auto& c : cases) {
        const IoError e = CaughtIoError([&] { LoadSp3Positions(1, "PE11", c.file, "", o.out); });
        EXPECT_EQ(e.Code(), c.code) << c.file;
        EXPECT_EQ(e.File(), c.file);
        EXPECT_EQ(e.Line(), c.line) << c.file;
        EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << c.file << ": " << e.Reason();
    }
}

// The echo keeps step with the reading: a refused line is the last one on
// the console (a position line is echoed before its fields are read), and a
// refused ERP value stops the reading at its epoch, before that epoch's echo.
TEST(LoadSp3Positions, TheConsoleEndsAtTheRefusedLine) {
    WorkingDirectory dir("sp3_echo");
    const std::string badY = "PE11 -16851.871939   2781.5x6914  24169.753071";
    WriteLines("badpos.sp3", {Sp3cFirstLine, "*  2012 11  1  0  0  0.00000000",
                              "PE11 -16851.871939   2781.596914  24169.753071", "*  2012 11  1  0  5  0.00000000",
                              badY, "*  2012 11  1  0 10  0.00000000", "PE11 1.0 2.0 3.0"});
    // One ERP line of 2012-11-01 12 h whose LOD of 0.1 s/day, carried to the
    // epochs 16 years later, gives a UT1 - UTC beyond 0.9 s.
    WriteLines("lod.erp", {"version 2", "  MJD  X  Y  UT1-UTC  LOD", "  10**-6\"  .1us",
                           "56232.50   145507   311622   3469742  99999"});
    const std::string position = "PE11 -16851.871939   2781.596914  24169.753071";
    WriteLines("late.sp3", {Sp3cFirstLine, "*  2012 11  1  0  0  0.00000000", position,
                            "*  2028 11  1  0  0  0.00000000", position});
    Outputs o;
    EXPECT_EQ(CaughtIoError([&] { LoadSp3Positions(1, "PE11", "badpos.sp3", "", o.out); }).Line(), 5);
    EXPECT_TRUE(o.console.str().ends_with("\n" + badY + "\n")) << o.console.str();
    EXPECT_EQ(o.console.str().find("0 10  0.0"), std::string::npos) << "nothing after the refused line is read";

    Outputs late;
    const IoError e = CaughtIoError([&] { LoadSp3Positions(1, "PE11", "late.sp3", "lod.erp", late.out); });
    EXPECT_EQ(e.File(), "lod.erp");
    EXPECT_EQ(e.Line(), 4);
    EXPECT_TRUE(late.console.str().ends_with("\n" + position + "\n")) << "the echo ends before the refused epoch:\n"
                                                                     << late.console.str();
}

// Grid settings: begin, end and step lines as the settings file holds them.
void WriteGridSettings(const std::vector<std::string>& lines) { WriteLines("grid.ini", lines); }

// The epochs a grid names are k whole steps after its begin, to the last
// bits, however long the grid, and the lines of xyz.tmp (which the classic
// model's report rows follow) hold the same epochs: not the running sum of
// the steps, whose roundings add up (microseconds in half a day of 1-s
// steps).
TEST(WriteOrientationGrid, NamedEpochsAreWholeStepsFromTheBegin) {
    WorkingDirectory dir("grid_named");
    WriteGridSettings({"2012 11 2 0 0 0", "2012 11 2 12 0 0", "1"});
    Outputs o;
    TextReader settings("grid.ini");
    const GridEpochs grid = WriteOrientationGrid(settings, 1, "", o.out);
    ASSERT_EQ(grid.named.size(), 43201u);
    ASSERT_EQ(grid.written.size(), grid.named.size());
    const Mjd begin = grid.named.front().utc;
    Real worstNamed = 0.0L, worstWritten = 0.0L;
    for (std::size_t k = 0; k < grid.named.size(); ++k) {
        worstNamed = std::max(worstNamed, std::fabs((grid.named[k].utc - begin) * 86400.0L - static_cast<Real>(k)));
        worstWritten =
            std::max(worstWritten, std::fabs((grid.written[k].utc - begin) * 86400.0L - static_cast<Real>(k)));
    }
    EXPECT_LT(worstNamed, 1e-8L) << "seconds off the whole steps";
    EXPECT_LT(worstWritten, 1e-8L) << "xyz.tmp's lines are formed from the index too";
    for (std::size_t k = 0; k < grid.named.size(); ++k) ASSERT_EQ(grid.written[k].utc, grid.named[k].utc) << k;
    EXPECT_EQ(grid.named.back().utc, begin + 0.5L) << "the end epoch exactly";
}

TEST(WriteOrientationGrid, LayoutBLinesAndTheirCount) {
    WorkingDirectory dir("grid");
    WriteLines("fit.erp", WeeklyErp);
    WriteGridSettings({"2012 11 1 0 0 0", "2012 11 1 0 2 0   end", "60 s", "2012 11 1 1 0 0", "2012 11 1 2 0 0",
                       "60", "2012 11 1 3 0 0", "2012 11 1 3 0 0", "1", "2012 11 1 20 0 0", "2012 11 1 20 0 0",
                       "1"});
    Outputs o;
    TextReader settings("grid.ini");
    WriteOrientationGrid(settings, 1, "fit.erp", o.out);
    // 0.3469742 + (0.5 - k/1440) x 0.001024 s for k = 0, 1, 2 minutes.
    EXPECT_EQ(FileLines("xyz.tmp"), (std::vector<std::string>{
                                        "    56232.0000000000    0.145507    0.311622    0.3474862",
                                        "    56232.0006944444    0.145507    0.311622    0.3474855",
                                        "    56232.0013888889    0.145507    0.311622    0.3474848",
                                    }));
    WriteOrientationGrid(settings, 2, "fit.erp", o.out);
    EXPECT_EQ(FileLines("xyz.tmp").size(), 3u + 61u) << "60 s over one hour: 61 lines, appended";
    EXPECT_EQ(FileLines("xyz.tmp").back().substr(0, 20), "    56232.0833333333") << "the end epoch is written";
    WriteOrientationGrid(settings, 1, "fit.erp", o.out);
    EXPECT_EQ(FileLines("xyz.tmp").size(), 1u) << "begin = end: one line; grid 1 re-creates the file";
    EXPECT_EQ(settings.LineNumber(), 9);
    // 20 h lies a third of the way from the first ERP line (12 h) to the
    // second: xp 0.145507 - 0.001046/3, yp 0.311622 - 0.000125/3, UT1 - UTC
    // 0.3469742 - 0.0009717/3 = 0.3466503 s.
    WriteOrientationGrid(settings, 1, "fit.erp", o.out);
    EXPECT_EQ(FileLines("xyz.tmp"),
              (std::vector<std::string>{"    56232.8333333333    0.145158    0.311580    0.3466503"}));

    // The steps are of elapsed time: a 1-s grid from 23:59:59 to 0 h passes
    // 23:59:60, the second 86400 of a day of 86401 s (as an SP3 epoch in it
    // is held), and a grid may begin at the leap second.
    WriteGridSettings({"2016 12 31 23 59 59", "2017 1 1 0 0 0", "1", "2016 12 31 23 59 60", "2016 12 31 23 59 60",
                       "1"});
    TextReader leap("grid.ini");
    WriteOrientationGrid(leap, 1, "", o.out);
    WriteOrientationGrid(leap, 2, "", o.out);
    const auto leapLines = FileLines("xyz.tmp");
    ASSERT_EQ(leapLines.size(), 4u);
    EXPECT_EQ(leapLines[0].substr(0, 20), Fixed(57753.0L + 86399.0L / 86401.0L, 20, 10)) << "23:59:59";
    EXPECT_EQ(leapLines[1].substr(0, 20), Fixed(57753.0L + 86400.0L / 86401.0L, 20, 10)) << "23:59:60";
    EXPECT_EQ(leapLines[2].substr(0, 20), "    57754.0000000000");
    EXPECT_EQ(leapLines[3].substr(0, 20), Fixed(57753.0L + 86400.0L / 86401.0L, 20, 10)) << "23:59:60";
    o.report.Close();
    EXPECT_EQ(Text("report.prt"), "") << "the grid writer adds nothing to the report";
}

// A 300-s grid across the leap second at the end of 2016-12-31, with an ERP
// file whose UT1 - UTC steps up by the second at 2017-01-01 0 h (UT1 - TAI
// runs on, 0.4 ms a day).  From 23:50:00 the steps of elapsed time reach
// 23:59:60 and then 00:04:59; from 23:40:01 they reach 00:00:00.  The
// 23:59:60 row takes the UT1 - UTC of 2016-12-31, its line's value run on
// with the length of day to the end of that day (-0.4080 s); the 00:00:00
// row and every later one that of 2017-01-01 (0.5920 s at 0 h).
TEST(WriteOrientationGrid, AcrossALeapSecondEachRowTakesItsDaysUt1MinusUtc) {
    WorkingDirectory dir("grid_leap_second");
    const std::string head = "               10**-6\"        .1us    .1us/d";
    WriteLines("leap.erp", {"version 2", "EOP  SOLUTION", "  MJD         X        Y     UT1-UTC    LOD", head,
                            "57752.00   100000   200000  -4072000   4000", "57753.00   100000   200000  -4076000   4000",
                            "57754.00   100000   200000   5920000   4000", "57755.00   100000   200000   5916000   4000"});
    WriteGridSettings({"2016 12 31 23 50  0", "2017  1  1  0 10  0", "300", "2016 12 31 23 40  1",
                       "2017  1  1  0  5  0", "300"});
    Outputs o;
    TextReader settings("grid.ini");
    const GridEpochs first = WriteOrientationGrid(settings, 1, "leap.erp", o.out);
    const std::vector<std::string> firstLines = FileLines("xyz.tmp");
    const GridEpochs second = WriteOrientationGrid(settings, 1, "leap.erp", o.out);
    const std::vector<std::string> secondLines = FileLines("xyz.tmp");
    const auto onLeapDay = [](Real second) { return Fixed(57753.0L + second / 86401.0L, 20, 10); };
    const auto line = [](const std::string& epoch, const char* ut1) {
        return epoch + "    0.100000    0.200000" + ut1;
    };
    EXPECT_EQ(firstLines, (std::vector<std::string>{line(onLeapDay(85800.0L), "   -0.4079972"),
                                                    line(onLeapDay(86100.0L), "   -0.4079986"),
                                                    line(onLeapDay(86400.0L), "   -0.4080000"),
                                                    line(Fixed(57754.0L + 299.0L / 86400.0L, 20, 10), "    0.5919986"),
                                                    line(Fixed(57754.0L + 599.0L / 86400.0L, 20, 10), "    0.5919972")}))
        << "23:50:00, 23:55:00, 23:59:60, 00:04:59, 00:09:59";
    ASSERT_EQ(secondLines.size(), 6u) << "23:40:01 to 00:05:00";
    EXPECT_EQ(secondLines[4], line("    57754.0000000000", "    0.5920000")) << "the 00:00:00 row: the new day's";
    EXPECT_EQ(secondLines[3].substr(0, 20), onLeapDay(86101.0L)) << "23:55:01";
    EXPECT_EQ(first.named.size(), 5u);
    EXPECT_EQ(second.named[4].utc, 57754.0L) << "five steps of 300 s from 23:40:01, the leap second one of them";
}

// Grids given in GPS time across the same leap second: uniform in GPS time,
// they are the UTC grids of the same instants (GPS - UTC 17 s up to
// 23:59:60, 18 s after), to the bit; their GPS labels have no 23:59:60,
// while their UTC epochs pass through it.
TEST(WriteOrientationGrid, AGridInGpsTimeAcrossTheLeapSecond) {
    WorkingDirectory dir("grid_gps_time");
    WriteGridSettings({"2016 12 31 23 50 17", "2017  1  1  0 10 17", "300", "2017  1  1  0  0 15",
                       "2017  1  1  0  0 19", "1"});
    Outputs o;
    TextReader gpsSettings("grid.ini");
    const GridEpochs gps300 = WriteOrientationGrid(gpsSettings, 1, "", o.out, PositionsFileName, TimeSystem::Gps);
    const GridEpochs gps1 = WriteOrientationGrid(gpsSettings, 1, "", o.out, PositionsFileName, TimeSystem::Gps);
    WriteGridSettings({"2016 12 31 23 50  0", "2017  1  1  0  9 59", "300"});
    TextReader utcSettings("grid.ini");
    const GridEpochs utc300 = WriteOrientationGrid(utcSettings, 1, "", o.out);
    ASSERT_EQ(gps300.named.size(), 5u);
    ASSERT_EQ(utc300.named.size(), gps300.named.size());
    std::vector<std::string> gpsLabels, utcLabels;
    for (std::size_t k = 0; k < gps300.named.size(); ++k) {
        EXPECT_EQ(gps300.named[k].utc, utc300.named[k].utc) << k;
        EXPECT_EQ(gps300.written[k].utc, gps300.named[k].utc) << k;
        gpsLabels.push_back(IsoEpoch(gps300.named[k].utc, TimeSystem::Gps).substr(11, 8));
    }
    EXPECT_EQ(gpsLabels, (std::vector<std::string>{"23:50:17", "23:55:17", "00:00:17", "00:05:17", "00:10:17"}));
    gpsLabels.clear();
    for (const OrientedEpoch& e : gps1.named) {
        gpsLabels.push_back(IsoEpoch(e.utc, TimeSystem::Gps).substr(11, 8));
        utcLabels.push_back(IsoUtc(e.utc).substr(11, 8));
    }
    EXPECT_EQ(gpsLabels, (std::vector<std::string>{"00:00:15", "00:00:16", "00:00:17", "00:00:18", "00:00:19"}));
    EXPECT_EQ(utcLabels, (std::vector<std::string>{"23:59:58", "23:59:59", "23:59:60", "00:00:00", "00:00:01"}));
}

TEST(WriteOrientationGrid, RefusalsNameTheSettingsLine) {
    WorkingDirectory dir("grid_refusals");
    Outputs o;
    struct Case {
        std::vector<std::string> lines;
        long line;
        const char* reason;
    } cases[] = {
        {{"2012 11 1 0 0 0", "2012 11 1 1 0 0", "0"}, 3, "at least 1 s"},
        {{"2012 11 1 0 0 0", "2012 11 1 1 0 0", "-60"}, 3, "at least 1 s"},
        {{"2012 11 1 0 0", "2012 11 1 1 0 0", "60"}, 1, "begin of the grid"},
        {{"2012 11 1 0 0 0", "2012 11 x 1 0 0", "60"}, 2, "end of the grid"},
        {{"2012 11 1 0 0 0", "2012 11 1 1 0 0", "40000"}, 3, "step"},
        {{"2012 11 1 0 0 0.5", "2012 11 1 1 0 0", "60"}, 1, "begin"},
    };
    for (const auto& c : cases) {
        WriteGridSettings(c.lines);
        TextReader settings("grid.ini");
        const IoError e = CaughtIoError([&] { WriteOrientationGrid(settings, 1, "", o.out); });
        EXPECT_EQ(e.Code(), IoInvalidNumber) << c.reason;
        EXPECT_EQ(e.File(), "grid.ini");
        EXPECT_EQ(e.Line(), c.line) << c.reason;
        EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
    }
    WriteGridSettings({"2012 11 1 0 0 0", "2012 11 1 1 0 0"});
    TextReader settings("grid.ini");
    EXPECT_EQ(CaughtIoError([&] { WriteOrientationGrid(settings, 1, "", o.out); }).Code(), IoReadPastEnd);
}

TEST(LoadSp3Positions, RealFilesOfTheSharedData) {
    const auto data = orbittest::SharedData();
    if (data.empty() || !std::filesystem::exists(data / "igs17127.erp")) GTEST_SKIP() << "shared data absent";
    WorkingDirectory dir("sp3_real");
    std::filesystem::copy_file(data / "tum17124.sp3", "tum17124.sp3");
    std::filesystem::copy_file(data / "igs17127.erp", "igs17127.erp");
    Outputs o;
    LoadSp3Positions(1, "PE11", "tum17124.sp3", "igs17127.erp", o.out);
    const auto lines = FileLines("xyz.tmp");
    ASSERT_EQ(lines.size(), 2u + 288u);
    EXPECT_NE(o.console.str().find("time system of the epochs: GPS (line 13), converted to UTC: UTC = GPS - 16 s at "
                                   "the first epoch\n*  2012 11  1  0  0  0.00000000"),
              std::string::npos)
        << "the time system is named, the epoch line echoed as read";
    // 00:00:00 GPS is 2012-10-31 23:59:44 UTC.  The Earth orientation there
    // lies between the lines of MJD 56231.5 and 56232.5 of the weekly file
    // (0.4998148 of the way): xp 0.143704 - 0.000793 f = 0.1433076, yp
    // 0.311395 - 0.000146 f = 0.3113220, UT1 - UTC 0.3443190 - 0.0007342 f =
    // 0.3439520 s.
    EXPECT_EQ(lines[2], "56231.9998148148 -16851.871939   2781.596914  24169.753071  0.143308  0.311322  0.3439520");
    // The data lines of 56231.5 to 56233.5 (xp, yp in arcseconds, UT1 - UTC
    // in seconds), typed from the file.
    struct ErpLine { Real mjd, xp, yp, dut; };
    const ErpLine table[] = {{56231.5L, 0.143704L, 0.311395L, 0.3443190L},
                             {56232.5L, 0.142911L, 0.311249L, 0.3435848L},
                             {56233.5L, 0.142007L, 0.311221L, 0.3428848L}};
    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        long double t, x, y, z, xp, yp, dut;
        ASSERT_TRUE(fields >> t >> x >> y >> z >> xp >> yp >> dut) << lines[i];
        // Five-minute epochs from 23:59:44 UTC; 1e-9 day is far below a
        // second and far above the 10 decimals written.
        EXPECT_VVD(t, 56232.0L + (static_cast<Real>(i - 2) * 300.0L - 16.0L) / 86400.0L, 1e-9L, lines[i]);
        const ErpLine& a = t < 56232.5L ? table[0] : table[1];
        const ErpLine& b = t < 56232.5L ? table[1] : table[2];
        const Real f = (t - a.mjd) / (b.mjd - a.mjd);
        // Written with 6 and 7 decimals: within half a unit of the last
        // (plus the rounding of the epoch's 10 decimals).
        EXPECT_VVD(xp, a.xp + f * (b.xp - a.xp), 0.51e-6L, lines[i]);
        EXPECT_VVD(yp, a.yp + f * (b.yp - a.yp), 0.51e-6L, lines[i]);
        EXPECT_VVD(dut, a.dut + f * (b.dut - a.dut), 0.51e-7L, lines[i]);
        EXPECT_LT(std::sqrt(x * x + y * y + z * z), 30000.0L) << "a Galileo orbit radius";
    }
    EXPECT_EQ(o.console.str().find("warning"), std::string::npos) << o.console.str().substr(0, 300);
}

// The epochs of xyz.tmp (its first 16 characters) that LoadSp3Positions
// writes for an SP3 file of the given header lines and epoch lines, each
// epoch with one position of PE11.
std::vector<std::string> WrittenEpochs(const std::vector<std::string>& header, const std::vector<std::string>& epochs) {
    std::vector<std::string> lines = header;
    for (const std::string& epoch : epochs) {
        lines.push_back("*  " + epoch + ".00000000");
        lines.push_back("PE11  10000.000000  20000.000000  15000.000000");
    }
    lines.push_back("EOF");
    WriteLines("t.sp3", lines);
    Outputs o;
    LoadSp3Positions(1, "PE11", "t.sp3", "", o.out);
    std::vector<std::string> written;
    const auto file = FileLines("xyz.tmp");
    for (std::size_t i = 2; i < file.size(); ++i) written.push_back(file[i].substr(0, 16));
    return written;
}

// The xyz.tmp text of a UTC date and time.
std::string UtcText(int year, int month, int day, int hour, int minute, int second) {
    return Fixed(CalendarToMjd(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                               static_cast<std::int16_t>(year), static_cast<std::int16_t>(hour),
                               static_cast<std::int16_t>(minute), static_cast<Real>(second)),
                 16, 10);
}

// The time system of the header decides the UTC of the epochs: GPS, GAL,
// QZS and IRN run 19 s behind TAI, BDT 33 s, and TAI - UTC is 35 s in
// November 2012 (so GPS - UTC = 16 s, BDT - UTC = 2 s).
TEST(Sp3TimeSystem, TheHeaderStatesTheScaleOfTheEpochs) {
    WorkingDirectory dir("sp3_time_system");
    const std::string c = "#cP2012 11  1  0  0  0.00000000       1 u+U   IGb08 FIT  TUM";
    const std::string d = "#dP2012 11  1  0  0  0.00000000       1 u+U   IGb08 FIT  TUM";
    auto system = [](const char* text) { return std::string("%c M  cc ") + text + " ccc cccc cccc cccc cccc ccccc"; };
    struct Case {
        const char* why;
        std::vector<std::string> header;
        std::string expected;  // UTC of 2012-11-01 00:00:00 on the file's scale
    } cases[] = {
        {"version a: GPS", {"#aP2012 11  1  0  0  0.00000000       1 ORBIT IGS97 HLM  IGS"}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version b: GPS, its %c line not read", {"#bP2012 11  1  0  0", system("UTC")}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version c with GPS", {c, system("GPS")}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version c with the placeholder ccc: GPS", {c, system("ccc")}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version c without a %c line: GPS", {c, "/* no time system line"}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version d with GAL", {d, system("GAL")}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version d with QZS", {d, system("QZS")}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version d with IRN", {d, system("IRN")}, UtcText(2012, 10, 31, 23, 59, 44)},
        {"version d with BDT", {d, system("BDT")}, UtcText(2012, 10, 31, 23, 59, 58)},
        {"version d with TAI", {d, system("TAI")}, UtcText(2012, 10, 31, 23, 59, 25)},
        {"version d with UTC: unchanged", {d, system("UTC")}, UtcText(2012, 11, 1, 0, 0, 0)},
        {"version d with GLO: taken as UTC", {d, system("GLO")}, UtcText(2012, 11, 1, 0, 0, 0)},
        {"only the first %c line counts", {d, system("UTC"), system("GPS")}, UtcText(2012, 11, 1, 0, 0, 0)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(WrittenEpochs(k.header, {"2012 11  1  0  0  0"}), std::vector<std::string>{k.expected});
    }
}

// Epochs on both sides of the leap seconds of 2012-07-01, 2015-07-01 and
// 2017-01-01 (TAI - UTC 34 -> 35, 35 -> 36, 36 -> 37 s).  The TAI instant of
// the leap second itself is 23:59:60 of the day before; every second of a
// day that ends with a leap second is its day plus the second over 86401 s,
// so the epochs of one file stay in strict time order.
TEST(Sp3TimeSystem, EpochsAroundLeapSeconds) {
    WorkingDirectory dir("sp3_leap_seconds");
    const std::string d = "#dP2012  6 30  0  0  0.00000000       1 u+U   IGb08 FIT  TUM";
    // A second of a day of 86401 s.
    const auto leapDay = [](Real day, int second) { return Fixed(day + second / 86401.0L, 16, 10); };
    const std::string leap2012 = leapDay(56108.0L, 86400);
    const std::string leap2015 = leapDay(57203.0L, 86400);
    const std::string leap2017 = leapDay(57753.0L, 86400);
    struct Case {
        const char* system;
        std::vector<std::string> epochs;
        std::vector<std::string> expected;
    } cases[] = {
        {"GPS",
         {"2012  6 30 23 59 59", "2012  7  1  0  0 14", "2012  7  1  0  0 15", "2012  7  1  0  0 16"},
         {leapDay(56108.0L, 86384), leapDay(56108.0L, 86399), leap2012, UtcText(2012, 7, 1, 0, 0, 0)}},
        {"GAL",
         {"2015  6 30 12  0  0", "2015  7  1  0  0 15", "2015  7  1  0  0 16", "2015  7  1  0  0 17",
          "2015  7  1 12  0  0"},
         {leapDay(57203.0L, 43184), leapDay(57203.0L, 86399), leap2015, UtcText(2015, 7, 1, 0, 0, 0),
          UtcText(2015, 7, 1, 11, 59, 43)}},
        {"GPS",
         {"2016 12 31 23 59 59", "2017  1  1  0  0 16", "2017  1  1  0  0 17", "2017  1  1  0  0 18"},
         {leapDay(57753.0L, 86382), leapDay(57753.0L, 86399), leap2017, UtcText(2017, 1, 1, 0, 0, 0)}},
        {"BDT",
         {"2017  1  1  0  0  2", "2017  1  1  0  0  3", "2017  1  1  0  0  4"},
         {leapDay(57753.0L, 86399), leap2017, UtcText(2017, 1, 1, 0, 0, 0)}},
        {"TAI",
         {"2017  1  1  0  0 35", "2017  1  1  0  0 36", "2017  1  1  0  0 37"},
         {leapDay(57753.0L, 86399), leap2017, UtcText(2017, 1, 1, 0, 0, 0)}},
        {"UTC",
         {"2016 12 31 23 59 59", "2017  1  1  0  0  0"},
         {leapDay(57753.0L, 86399), UtcText(2017, 1, 1, 0, 0, 0)}},
        // A UTC file names the leap second itself as 23:59:60; it is held
        // as the atomic scales' epoch of that second is.  The other seconds
        // of the day in a UTC file are those of a day of 86401 s as well.
        {"UTC",
         {"2016 12 31 23 59 59", "2016 12 31 23 59 60", "2017  1  1  0  0  0"},
         {leapDay(57753.0L, 86399), leap2017, UtcText(2017, 1, 1, 0, 0, 0)}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.system) + " from " + k.epochs.front());
        const auto written = WrittenEpochs({d, std::string("%c M  cc ") + k.system + " ccc"}, k.epochs);
        EXPECT_EQ(written, k.expected);
        for (std::size_t i = 1; i < written.size(); ++i)
            EXPECT_LT(std::stold(written[i - 1]), std::stold(written[i])) << "strict time order";
    }
}

}  // namespace
