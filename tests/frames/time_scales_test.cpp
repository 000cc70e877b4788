#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"

#include <cmath>

#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// TT - UTC in seconds as UtcToTt reports it.
Real TtMinusUtc(Mjd t) {
    Real difference = 0.0L;
    UtcToTt(t, difference);
    return difference * SecondsPerDay;
}

}  // namespace

// The table's rows, its interpolation nodes and its ends, each case pinned by
// the published value.  The offsets are decimal constants held in extended
// precision, so 1e-12 s only allows for the rounding of the products and of
// the day -> second scaling (|value| < 70 s, 64-bit significand: ~1e-17 s).
TEST(TimeScales, TtMinusUtcTable) {
    struct Case { Mjd t; Real seconds; const char* why; };
    const Case cases[] = {
        {15020.0L, 0.0L, "the early ramp starts at 0 in 1900"},
        {25246.5L, 15.67L, "half-way along the early ramp"},
        {35473.0L, 31.34L, "first node, 1956-01-01"},
        {35929.5L, 31.56L + 182.5L / 365.0L * 0.44L, "between the nodes 35747 and 36112"},
        {36112.0L, 32.0L, "at the node 36112 itself"},
        {37664.5L, 33.45L + 456.5L / 457.0L * 0.54L, "just before the last node"},
        {37665.0L, 34.029858L, "first step row, 1962-01-01"},
        {38861.0L, 35.82413L + 100.0L * 0.001296L, "drifting row of 1965-03-01, reference 38761"},
        {39126.0L, 36.49717L, "1966-01-01 row at its reference"},
        {41316.5L, 36.39717L + 2190.5L * 0.002592L, "last drifting row, half a day before 1972"},
        {41317.0L, 42.184L, "1972-01-01, whole leap seconds from here"},
        {51178.5L, 63.184L + 0.5L, "1998-12-31 ends with a leap second: half of its 86401 s, 0.5 s more"},
        {51179.0L, 64.184L, "0 h of 1999-01-01"},
        {51544.5L, 64.184L, "J2000.0"},
        {53735.99L, 64.184L + 0.99L, "a hundredth of a day (of 86401 s) before 2006"},
        {53736.0L, 65.184L, "2006-01-01"},
        {54831.99L, 65.184L + 0.99L, "end of 2008, a day of 86401 s"},
        {54832.0L, 66.184L, "2009-01-01"},
        {56108.5L, 66.184L + 0.5L, "half of 2012-06-30, a day of 86401 s"},
        {56109.0L, 67.184L, "2012-07-01"},
        {57203.999L, 67.184L + 0.999L, "end of 2015-06-30, a day of 86401 s"},
        {57204.0L, 68.184L, "2015-07-01"},
        {57753.5L, 68.184L + 0.5L, "half of 2016-12-31, a day of 86401 s"},
        {57754.0L, 69.184L, "2017-01-01"},
        {60000.0L, 69.184L, "2023"},
        {1.0e6L, 69.184L, "the last row holds for any later date"},
    };
    for (const auto& c : cases) EXPECT_VVD(TtMinusUtc(c.t), c.seconds, 1e-12L, c.why);
}

TEST(TimeScales, UtcToTtAddsTheDifferenceInDays) {
    Real difference = 0.0L;
    const Mjd tt = UtcToTt(51544.5L, difference);
    EXPECT_EQ(difference, 64.184L / 86400.0L);
    EXPECT_EQ(tt, 51544.5L + difference);
    EXPECT_EQ(UtcToTt(51544.5L), tt);
    EXPECT_TRUE(std::isnan(UtcToTt(std::nanl(""))));
}

// TDB - TT = 0.001658 s sin(g + 0.0167 sin g): check the value at J2000.0
// (g0 = 357.528 deg) and that over a year the amplitude is reached but never
// exceeded.  An epoch near 5e4 days is held to ~5e-15 day = 5e-10 s, hence
// the 1e-9 s tolerances.
TEST(TimeScales, TdbAmplitudeAndPhase) {
    const Real g0 = 357.528L * Pi / 180.0L;
    const Real expected = 0.001658L * std::sin(g0 + 0.0167L * std::sin(g0));
    EXPECT_VVD((TtToTdb(J2000) - J2000) * SecondsPerDay, expected, 1e-9L, "TDB - TT at T = 0");
    Real largest = 0.0L;
    for (int k = 0; k < 366 * 4; ++k) {
        const Mjd tt = 58849.0L + 0.25L * k;
        largest = std::fmax(largest, std::fabs(TtToTdb(tt) - tt) * SecondsPerDay);
    }
    EXPECT_LE(largest, 0.001658L + 1e-9L);
    // Sampled every 6 h the peak of the annual sine is missed by at most
    // 1 - cos(pi/1461), about 2.3e-6 of the amplitude.
    EXPECT_GE(largest, 0.001658L * (1.0L - 1e-5L));
}
