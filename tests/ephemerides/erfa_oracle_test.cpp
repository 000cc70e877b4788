// The Sun and Moon series against ERFA over 1990-2030, compared as CRS
// vectors: the Sun against minus the heliocentric Earth of eraEpv00
// (VSOP87-based, km-level), the Moon against eraMoon98 (Meeus's
// ELP-2000/82 series, 2.9" RMS and 18.3" worst case against ELP/MPP02 in
// 1950-2100).  The conversions to the CRS are checked against ERFA's IAU 1976
// precession and obliquity.
//
// Agreement measured with this code (1990-01-01 to 2030-01-01, 10665
// epochs 1.37 d apart; direction in arcseconds, distance in km):
//
//                      direction max / RMS     distance max / RMS
//   SolarSeries           1.94 /  1.01         348 / 146
//   LowPrecisionSun      45.8  / 17.8         7831 / 2873
//   LunarSeries          14.7  /  5.24          46 / 16
//   LowPrecisionMoon    302    / 76            484 / 147
//
// The bounds below come from the accuracy of each series (and, for the
// Moon, of eraMoon98 itself), not from these figures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "orbitlib/core/constants.h"
#include "orbitlib/ephemerides/sun_moon.h"
#include "orbitlib/frames/precession_nutation.h"
#include "tests/support/check.h"

#ifdef ORBIT_HAVE_ERFA
#include <erfa.h>
#include <erfam.h>
#endif

namespace {

using namespace orbitlib;

#ifdef ORBIT_HAVE_ERFA

constexpr Real Arcsecond = Pi / 648000.0L;
constexpr Real KmPerAu = ERFA_DAU / 1000.0;  // 149597870.7 km
constexpr double MjdZero = 2400000.5;         // JD of MJD 0

// Maximum and RMS of the angle between two vectors and of the difference
// of their lengths.
struct Agreement {
    Real maxAngle = 0.0L;     // arcseconds
    Real sumAngle2 = 0.0L;
    Real maxDistance = 0.0L;  // km
    Real sumDistance2 = 0.0L;
    int count = 0;

    void Add(const Vector3& value, const Vector3& reference) {
        const Vector3 c{value.y() * reference.z() - value.z() * reference.y(),
                        value.z() * reference.x() - value.x() * reference.z(),
                        value.x() * reference.y() - value.y() * reference.x()};
        const Real angle = std::atan2(Norm(c), Dot(value, reference)) / Arcsecond;
        const Real distance = std::fabs(Norm(value) - Norm(reference));
        maxAngle = std::fmax(maxAngle, angle);
        maxDistance = std::fmax(maxDistance, distance);
        sumAngle2 += angle * angle;
        sumDistance2 += distance * distance;
        ++count;
    }
    Real RmsAngle() const { return std::sqrt(sumAngle2 / count); }
    Real RmsDistance() const { return std::sqrt(sumDistance2 / count); }
    void Print(const char* name) const {
        std::printf("  %-17s direction max %8.3Lf\" RMS %8.3Lf\"   distance max %9.3Lf km RMS %9.3Lf km\n", name,
                    maxAngle, RmsAngle(), maxDistance, RmsDistance());
    }
};

Vector3 FromErfa(const double p[3], Real scale) { return {scale * p[0], scale * p[1], scale * p[2]}; }

Vector3 InCrs(Mjd t, const EclipticPosition& e, Real scale) {
    return EclipticToCrs(t, e.longitude, e.latitude, scale * e.distance);
}

#endif

TEST(ErfaOracle, SunAndMoon1990To2030) {
#ifndef ORBIT_HAVE_ERFA
    GTEST_SKIP() << "ERFA (liberfa-dev) not found at configuration";
#else
    Agreement solar, lowSun, lunar, lowMoon;
    // 1990-01-01 to 2030-01-01; the step is incommensurate with the
    // month and the year, so the samples cover all phases.
    for (Mjd t = 47892.0L; t <= 62502.0L; t += 1.37L) {
        // The series take TDB, eraEpv00 TDB and eraMoon98 TT: the same
        // number is passed to all (TDB - TT < 2 ms moves the Moon by 2 m).
        double pvh[2][3], pvb[2][3];
        ASSERT_EQ(eraEpv00(MjdZero, static_cast<double>(t), pvh, pvb), 0);
        const double sunPosition[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
        const Vector3 sun = FromErfa(sunPosition, KmPerAu);
        double pv[2][3];
        eraMoon98(MjdZero, static_cast<double>(t), pv);
        const Vector3 moon = FromErfa(pv[0], KmPerAu);

        solar.Add(InCrs(t, SolarSeries(t), KmPerAu), sun);
        lowSun.Add(InCrs(t, LowPrecisionSun(t), KmPerAu), sun);
        lunar.Add(InCrs(t, LunarSeries(t), 1.0L), moon);
        lowMoon.Add(InCrs(t, LowPrecisionMoon(t), 1.0L), moon);
    }
    std::printf("Agreement with ERFA over 1990-2030 (%d epochs):\n", solar.count);
    solar.Print("SolarSeries");
    lowSun.Print("LowPrecisionSun");
    lunar.Print("LunarSeries");
    lowMoon.Print("LowPrecisionMoon");

    // Solar series: Newcomb's theory truncated at 0.01" / 0.01e-06 AU,
    // about 1" in direction and 1e-06 AU (150 km) in distance; eraEpv00 is
    // good to a few km.  Bounds: 5" and 2" RMS, 4e-06 AU (600 km) and
    // 2e-06 AU (300 km) RMS.
    EXPECT_LT(solar.maxAngle, 5.0L);
    EXPECT_LT(solar.RmsAngle(), 2.0L);
    EXPECT_LT(solar.maxDistance, 600.0L);
    EXPECT_LT(solar.RmsDistance(), 300.0L);
    // Short Sun: the equation of the centre only, about 1' in direction;
    // the omitted planetary terms in distance (Venus 13e-06, Jupiter
    // 16e-06 AU, ...) reach several 1e-05 AU.  Bounds: 90" and 30" RMS,
    // 1e-04 AU (15000 km) and 5000 km RMS.
    EXPECT_LT(lowSun.maxAngle, 90.0L);
    EXPECT_LT(lowSun.RmsAngle(), 30.0L);
    EXPECT_LT(lowSun.maxDistance, 15000.0L);
    EXPECT_LT(lowSun.RmsDistance(), 5000.0L);
    // Lunar series: Brown's theory truncated at about 0.5", some 10" in
    // direction, plus eraMoon98's own 18.3" worst case (2.9" RMS); the
    // parallax series kept to 0.01" (1 km) with eraMoon98's 31.7 km worst
    // case (6.1 km RMS).  Bounds: 30" and 10" RMS, 100 km and 30 km RMS.
    EXPECT_LT(lunar.maxAngle, 30.0L);
    EXPECT_LT(lunar.RmsAngle(), 10.0L);
    EXPECT_LT(lunar.maxDistance, 100.0L);
    EXPECT_LT(lunar.RmsDistance(), 30.0L);
    // Short Moon: 14 longitude terms; the omitted ones reach 45" each and a
    // few arcminutes together; the omitted parallax terms reach 0.7"
    // (80 km) each.  Bounds: 10' and 2' RMS, 1000 km and 300 km RMS.
    EXPECT_LT(lowMoon.maxAngle, 600.0L);
    EXPECT_LT(lowMoon.RmsAngle(), 120.0L);
    EXPECT_LT(lowMoon.maxDistance, 1000.0L);
    EXPECT_LT(lowMoon.RmsDistance(), 300.0L);
#endif
}

TEST(ErfaOracle, EclipticToCrsAgainstIau1976) {
#ifndef ORBIT_HAVE_ERFA
    GTEST_SKIP() << "ERFA (liberfa-dev) not found at configuration";
#else
    // ERFA's own IAU 1976 precession matrix and IAU 1980 (= 1976) mean
    // obliquity, in double precision: 1e-14 of the length allows for the
    // double rounding in ERFA and nothing else (0.002 mas).
    struct Case {
        Mjd t;
        Real longitude, latitude, r;
    };
    const Case cases[] = {
        {47892.0L, 0.1L, 0.05L, 384400.0L},
        {51544.5L, 2.0L, -0.08L, 1.0L},
        {55000.25L, 4.5L, 0.0L, 1.496e8L},
        {62502.0L, -0.7L, 0.09L, 370000.0L},
        {36934.0L, 3.0L, -1.2L, 1.0L},
    };
    for (const Case& c : cases) {
        double rp[3][3];
        eraPmat76(MjdZero, static_cast<double>(c.t), rp);
        const double eps = eraObl80(MjdZero, static_cast<double>(c.t));
        double u[3], rx[3][3], mean[3], crs[3];
        eraS2c(static_cast<double>(c.longitude), static_cast<double>(c.latitude), u);
        eraIr(rx);
        eraRx(-eps, rx);
        eraRxp(rx, u, mean);
        eraTrxp(rp, mean, crs);
        const Vector3 v = EclipticToCrs(c.t, c.longitude, c.latitude, c.r);
        for (int i = 1; i <= 3; ++i)
            EXPECT_VVD(v(i), c.r * crs[i - 1], 1e-14L * c.r,
                       "t " + orbittest::Show(c.t) + " component " + std::to_string(i));
    }
#endif
}

}  // namespace
