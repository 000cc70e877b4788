// The Earth-orientation table of an ERP file: every data line read, values
// at an epoch interpolated between the two lines around it (through a leap
// second by UT1 - TAI), carried with the LOD outside the table, and the
// files whose lines are out of time order refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/failure.h"
#include "tests/support/check.h"
#include "tests/support/files.h"

namespace {

using namespace orbitlib;
using orbittest::WorkingDirectory;
using orbittest::WriteLines;

const std::vector<std::string> ErpHeader = {
    "version 2",
    "EOP  SOLUTION",
    "  MJD         X        Y     UT1-UTC    LOD   Xsig   Ysig   UTsig LODsig  Nr Nf Nt",
    "               10**-6\"        .1us    .1us/d    10**-6\"     .1us  .1us/d",
};

EarthOrientation ReadLines(const std::vector<std::string>& data) {
    std::vector<std::string> lines = ErpHeader;
    lines.insert(lines.end(), data.begin(), data.end());
    WriteLines("t.erp", lines);
    return ReadEarthOrientation("t.erp");
}

// Three days of the weekly file igs17127.erp (xp, yp in 1e-6", UT1 - UTC
// and LOD in 1e-7 s).
const std::vector<std::string> ThreeDays = {
    "56228.50   145507   311622   3469742  10253      4      5       0      8",
    "56229.50   144461   311497   3460025   9177      4      5       0      8",
    "",
    "56230.50   144028   311300   3451192   8620      4      5       0      8",
};

// A value of the file in its units (1e-6", 1e-7 s) scaled as the reader
// scales it.
// The pole of a data line in the unit of the table, radians.
Real P(Real microArcseconds) { return microArcseconds * ErpPoleScale * orbitlib::ArcsecondToRadian; }
Real T(Real tenthsOfMicroseconds) { return tenthsOfMicroseconds * ErpTimeScale; }

TEST(EarthOrientationTable, ValuesAtTheLinesBetweenThemAndOutside) {
    WorkingDirectory dir("erp_table");
    const EarthOrientation e = ReadLines(ThreeDays);
    ASSERT_TRUE(e.found) << e.problem;
    ASSERT_EQ(e.lines.size(), 3u) << "a blank line between data lines is skipped";
    struct Case {
        Mjd t;
        Real xp, yp, dut, tolerance;
        const char* why;
    } cases[] = {
        // At a line: its values exactly.
        {56228.5L, P(145507L), P(311622L), T(3469742L), 0.0L, "at the first line"},
        {56229.5L, P(144461L), P(311497L), T(3460025L), 0.0L, "at a middle line"},
        {56230.5L, P(144028L), P(311300L), T(3451192L), 0.0L, "at the last line"},
        // Midway: the mean of the two lines.
        {56229.0L, P(144984L), P(311559.5L), T(3464883.5L), 1e-15L, "midway between lines 1 and 2"},
        {56230.0L, P(144244.5L), P(311398.5L), T(3455608.5L), 1e-15L, "midway between lines 2 and 3"},
        // A quarter of the way.
        {56229.75L, P(144461L) - 0.25L * P(433L), P(311497L) - 0.25L * P(197L), T(3460025L) - 0.25L * T(8833L),
         1e-15L, "a quarter from line 2 to line 3"},
        // Outside: the nearest line's pole, UT1 - UTC carried with its LOD.
        {56227.5L, P(145507L), P(311622L), T(3469742L) + T(10253L), 1e-15L, "a day before the first line"},
        {56232.0L, P(144028L), P(311300L), T(3451192L) - 1.5L * T(8620L), 1e-15L,
         "a day and a half after the last line"},
    };
    for (const auto& c : cases) {
        const OrientationValues v = EarthOrientationAt(e, c.t);
        EXPECT_VVD(v.xp, c.xp, c.tolerance, c.why);
        EXPECT_VVD(v.yp, c.yp, c.tolerance, c.why);
        EXPECT_VVD(v.ut1MinusUtc, c.dut, c.tolerance, c.why);
    }
}

// The rate of UT1 - UTC that the terrestrial velocity takes: the slope of
// the values between lines, minus the LOD beyond them, and across a leap
// second the slope of UT1 - TAI (the 1 s step is no rate).
TEST(EarthOrientationTable, RateOfUt1IsTheSlopeOfItsValues) {
    WorkingDirectory dir("erp_rate");
    const EarthOrientation e = ReadLines(ThreeDays);
    const Real d = 0.01L;  // days
    for (const Mjd t : {56228.7L, 56229.25L, 56230.1L, 56226.0L, 56233.0L}) {
        const Real slope =
            (EarthOrientationAt(e, t + d).ut1MinusUtc - EarthOrientationAt(e, t - d).ut1MinusUtc) / (2 * d * 86400);
        EXPECT_VVD(EarthOrientationAt(e, t).ut1Rate, slope, 1e-17L, orbittest::Show(t).c_str());
        EXPECT_LT(std::fabs(slope), 2e-8L) << "a length of day within 2 ms of 86400 s";
    }
    const EarthOrientation leap = ReadLines({
        "57753.50    10000    20000  -4080000   5000",
        "57754.50    10000    20000   5915000   5000",
    });
    for (const Mjd t : {57753.75L, 57754.0L, 57754.25L})
        EXPECT_VVD(EarthOrientationAt(leap, t).ut1Rate, -0.0005L / 86400.0L, 1e-20L, "UT1 - TAI from -36.408 s to -36.4085 s");
}

// A file of one line gives what it gave when only the first line was read:
// that line's pole at every epoch and UT1 - UTC carried with its LOD, to
// the bit.
TEST(EarthOrientationTable, OneLineCarriedByItsLod) {
    WorkingDirectory dir("erp_one_line");
    const EarthOrientation e = ReadLines({ThreeDays[0]});
    ASSERT_EQ(e.lines.size(), 1u);
    const EarthOrientationLine& line = e.lines[0];
    for (Mjd t : {56200.0L, 56228.0L, 56228.5L, 56232.0034722222L, 56240.25L}) {
        const OrientationValues v = EarthOrientationAt(e, t);
        EXPECT_EQ(v.xp, line.xp);
        EXPECT_EQ(v.yp, line.yp);
        EXPECT_EQ(v.ut1MinusUtc, line.ut1MinusUtc - (t - line.referenceDate) * line.lengthOfDay) << orbittest::Show(t);
    }
}

// 2016-12-31 ends with a leap second: UT1 - UTC steps from about -0.41 s to
// +0.59 s while UT1 - TAI runs on smoothly.  Lines at noon of 12-31 and
// 01-01: UT1 - TAI -36.4080000 s and -36.4085000 s.
TEST(EarthOrientationTable, ThroughALeapSecond) {
    WorkingDirectory dir("erp_leap");
    const EarthOrientation e = ReadLines({
        "57753.50    10000    20000  -4080000   5000",
        "57754.50    10000    20000   5915000   5000",
    });
    ASSERT_EQ(e.lines.size(), 2u);
    struct Case {
        Mjd t;
        Real dut;
        const char* why;
    } cases[] = {
        {57753.5L, -0.408L, "at the first line"},
        {57753.75L, -36.408125L + 36.0L, "a quarter of the way, before the leap second: TAI - UTC 36 s"},
        {57753.0L + 86400.0L / 86401.0L, -36.408L - 0.0005L * (86400.0L / 86401.0L - 0.5L) + 36.0L,
         "23:59:60, below the next day (its day counts 86401 s): still TAI - UTC 36 s"},
        {57754.0L, -36.40825L + 37.0L, "0 h after the leap second: TAI - UTC 37 s"},
        {57754.25L, -36.408375L + 37.0L, "three quarters of the way"},
        {57754.5L, 0.5915L, "at the second line"},
    };
    for (const auto& c : cases) EXPECT_VVD(EarthOrientationAt(e, c.t).ut1MinusUtc, c.dut, 1e-12L, c.why);

    // Carried over a leap second from one line: the step is added.
    const EarthOrientation one = ReadLines({"57753.50    10000    20000  -4080000   5000"});
    EXPECT_VVD(EarthOrientationAt(one, 57754.5L).ut1MinusUtc, -0.408L - 0.0005L + 1.0L, 1e-12L,
               "a day after the line, across the leap second");
}

// Lines out of time order, two lines of one date, and a later line that is
// no data line stop the run naming the file and the line; a first data line
// that is unusable leaves the file unused, with the reason for the warning.
TEST(EarthOrientationTable, DamagedTablesAreRefused) {
    WorkingDirectory dir("erp_refused");
    struct Case {
        std::vector<std::string> data;
        long line;
        const char* reason;
    } cases[] = {
        {{ThreeDays[1], ThreeDays[0]}, 6, "the MJD 56228.50 is not after the MJD 56229.50 of line 5"},
        {{ThreeDays[0], ThreeDays[0]}, 6, "is not after the MJD 56228.50 of line 5"},
        {{ThreeDays[0], ThreeDays[1], ThreeDays[3], ThreeDays[1]}, 8, "must be in time order, one line per date"},
        {{ThreeDays[0], "56229.50   144461   abc"}, 6, "data line 6 of the ERP file does not begin with MJD"},
        {{ThreeDays[0], "99999.50   144461   311497   3460025   9177"}, 6, "is not a date of 1900 to 2099"},
    };
    for (const auto& c : cases) {
        try {
            ReadLines(c.data);
            ADD_FAILURE() << "not refused: " << c.reason;
        } catch (const IoError& error) {
            EXPECT_EQ(error.Code(), IoInvalidNumber) << c.reason;
            EXPECT_EQ(error.File(), "t.erp");
            EXPECT_EQ(error.Line(), c.line) << c.reason;
            EXPECT_NE(error.Reason().find(c.reason), std::string::npos) << error.Reason();
        }
    }
    const EarthOrientation first = ReadLines({"56229.50   144461   abc", ThreeDays[0]});
    EXPECT_FALSE(first.found);
    EXPECT_NE(first.problem.find("data line 5 does not begin with MJD"), std::string::npos) << first.problem;
}

}  // namespace
