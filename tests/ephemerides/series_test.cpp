// The Sun and Moon series at J2000.0 and around it: the full series against
// the low-precision ones, the fraction toward zero before J2000.0, and the
// conversions from ecliptic coordinates to rectangular ones.

#include <gtest/gtest.h>

#include <cmath>

#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/sun_moon.h"
#include "orbitlib/frames/precession_nutation.h"
#include "tests/support/check.h"

namespace {

using namespace orbitlib;

constexpr Real Degree = Pi / 180.0L;
constexpr Real Arcsecond = Pi / 648000.0L;

// a - b reduced to (-pi, pi].
Real AngleDifference(Real a, Real b) {
    Real d = std::fmod(a - b, TwoPi);
    if (d > Pi) d -= TwoPi;
    if (d <= -Pi) d += TwoPi;
    return d;
}

TEST(LowPrecisionSeries, SunAtJ2000) {
    const EclipticPosition sun = LowPrecisionSun(J2000);
    // Early January: the Sun near 280 degrees of longitude, the Earth near
    // perihelion (0.9833 AU on 3 January).
    EXPECT_VVD(sun.longitude, 280.0L * Degree, 1.0L * Degree, "longitude near 280 degrees");
    EXPECT_LT(sun.distance, 1.0L);
    EXPECT_GT(sun.distance, 0.983L);
    EXPECT_EQ(sun.latitude, 0.0L);
}

TEST(LowPrecisionSeries, RangeOfTheLongitudes) {
    // After J2000.0 the Sun's longitude is a fraction of a turn in
    // [0, 2 pi).  The Moon's is 2 pi Frac(L0 + dL / 1296000): just after the
    // mean longitude L0 starts a new turn a negative perturbation dL makes
    // the argument, and so the longitude, slightly negative (an equivalent
    // angle, e.g. -0.073 rad at MJD 51555.465); it stays above minus the
    // largest perturbation, 32000" (0.16 rad).
    bool negativeMoon = false;
    for (Mjd t = J2000; t < J2000 + 3650.0L; t += 0.731L) {
        const EclipticPosition sun = LowPrecisionSun(t);
        const EclipticPosition moon = LowPrecisionMoon(t);
        ASSERT_GE(sun.longitude, 0.0L) << "t " << orbittest::Show(t);
        ASSERT_LT(sun.longitude, TwoPiAsWritten) << "t " << orbittest::Show(t);
        ASSERT_GT(moon.longitude, -0.16L) << "t " << orbittest::Show(t);
        ASSERT_LT(moon.longitude, TwoPiAsWritten) << "t " << orbittest::Show(t);
        ASSERT_EQ(sun.latitude, 0.0L);
        negativeMoon = negativeMoon || moon.longitude < 0.0L;
    }
    EXPECT_TRUE(negativeMoon) << "the fraction is taken toward zero, not reduced to [0, 2 pi)";
}

TEST(LowPrecisionSeries, FractionTowardZeroBeforeJ2000) {
    // February 1998 (MJD 50853, T = -0.0189): the argument of the mean
    // anomaly is about -0.9 turn, its fraction toward zero is negative, and
    // so is the longitude (about -41 degrees, the Sun at 319 degrees).
    const Mjd t = 50853.0L;
    const EclipticPosition sun = LowPrecisionSun(t);
    EXPECT_LT(sun.longitude, 0.0L);
    EXPECT_GT(sun.longitude, -TwoPiAsWritten);
    const EclipticPosition full = SolarSeries(t);
    EXPECT_LT(full.longitude, 0.0L);
    // The same direction as the full series, to the low-precision accuracy
    // (about 1').
    EXPECT_LT(std::fabs(AngleDifference(sun.longitude, full.longitude)), 2.0L * 60.0L * Arcsecond);
}

TEST(SolarSeries, AgainstLowPrecisionAtJ2000) {
    const EclipticPosition full = SolarSeries(J2000);
    const EclipticPosition low = LowPrecisionSun(J2000);
    EXPECT_LT(std::fabs(full.latitude), 1.0L * Arcsecond);
    EXPECT_LT(full.distance, 1.0L);
    // The short series omits the planetary, lunar and long-period terms,
    // which at this date add up to about 23" in longitude and 3.5e-06 AU
    // in distance: both differences are checked to a tenth of themselves.
    EXPECT_VVD((low.longitude - full.longitude) / Arcsecond, 23.0L, 2.3L, "low minus full longitude, arcsec");
    EXPECT_VVD(low.distance - full.distance, -3.5e-06L, 0.35e-06L, "low minus full distance, AU");
}

TEST(LunarSeries, AgainstLowPrecisionAtJ2000) {
    const EclipticPosition full = LunarSeries(J2000);
    const EclipticPosition low = LowPrecisionMoon(J2000);
    // A few hundredths of a degree in both angles and about 150 km in the
    // distance: the leading terms of the short series.
    EXPECT_LT(std::fabs(AngleDifference(low.longitude, full.longitude)), 0.05L * Degree);
    EXPECT_LT(std::fabs(low.latitude - full.latitude), 0.05L * Degree);
    EXPECT_LT(std::fabs(low.distance - full.distance), 200.0L);
    // The Moon's distance stays within perigee and apogee.
    EXPECT_GT(full.distance, 356000.0L);
    EXPECT_LT(full.distance, 407000.0L);
}

TEST(LunarSeries, LongitudeIsNotReduced) {
    // Before mid-December 1999 the mean longitude of the fundamental
    // arguments is a negative fraction of a turn, so the longitude is
    // negative; after J2000.0 it exceeds 2 pi whenever the perturbations
    // carry it past the end of the turn (true longitude ahead of the mean
    // one there: that depends on the phase of the anomaly, so the sweep
    // covers a full turn of the perigee, 8.85 years).
    const EclipticPosition before = LunarSeries(51330.0L);
    EXPECT_LT(before.longitude, 0.0L);
    EXPECT_GT(before.longitude, -TwoPi - 0.2L);
    Real largest = 0.0L;
    for (Mjd t = J2000; t < J2000 + 3300.0L; t += 0.5L) {
        const EclipticPosition moon = LunarSeries(t);
        ASSERT_GT(moon.longitude, -0.2L);
        // The perturbations stay below 8 degrees (0.14 rad).
        ASSERT_LT(moon.longitude, TwoPi + 0.14L);
        if (moon.longitude > largest) largest = moon.longitude;
    }
    EXPECT_GT(largest, TwoPi);
}

TEST(LunarSeries, LongPeriodCorrectionOfTheElongation) {
    // The elongation D = L - l' is corrected by the difference of the
    // corrections of L and l'.
    for (const Mjd t : {J2000, 47892.0L, 62502.0L}) {
        const FundamentalArgumentSet zero{};
        const FundamentalArgumentSet c = LongPeriodCorrections(t, zero);
        EXPECT_VVD(c.D, c.L - c.lPrime, 1e-18L, "D correction");
        // Each correction is bounded by the sum of its coefficients.
        EXPECT_LT(std::fabs(c.L), 23.21L * Arcsecond);
        EXPECT_LT(std::fabs(c.F), 121.0L * Arcsecond);
    }
    // The corrections are added to the arguments given.
    const FundamentalArgumentSet a{1.0L, 2.0L, 3.0L, 4.0L, 5.0L};
    const FundamentalArgumentSet b = LongPeriodCorrections(J2000, a);
    const FundamentalArgumentSet c = LongPeriodCorrections(J2000, FundamentalArgumentSet{});
    EXPECT_VVD(b.L, 1.0L + c.L, 1e-18L, "L");
    EXPECT_VVD(b.l, 2.0L + c.l, 1e-18L, "l");
    EXPECT_VVD(b.lPrime, 3.0L + c.lPrime, 1e-18L, "l'");
    EXPECT_VVD(b.F, 4.0L + c.F, 1e-18L, "F");
    EXPECT_VVD(b.D, 5.0L + c.D, 1e-18L, "D");
}

TEST(EclipticConversions, SolsticePoint) {
    // Longitude 90 degrees on the ecliptic: (0, r cos e, r sin e), for the
    // obliquity of the date.
    for (const Mjd t : {J2000, 47892.0L, 62502.0L}) {
        const Real r = 1.5e8L;
        const Real eps = MeanObliquity(t);
        const Vector3 v = EclipticToEquatorial(t, HalfPi, 0.0L, r);
        // Rounding of cos(pi/2) and of the products: 1e-18 relative.
        EXPECT_VVD(v.x(), 0.0L, 1e-18L * r, "x");
        EXPECT_VVD(v.y(), r * std::cos(eps), 1e-18L * r, "y");
        EXPECT_VVD(v.z(), r * std::sin(eps), 1e-18L * r, "z");
    }
}

TEST(EclipticConversions, EclipticPoleAndLength) {
    // Latitude 90 degrees: the ecliptic pole at (0, -sin e, cos e); and any
    // direction keeps its length.
    const Real eps = MeanObliquity(J2000);
    const Vector3 pole = EclipticToEquatorial(J2000, 0.3L, HalfPi, 1.0L);
    EXPECT_VVD(pole.x(), 0.0L, 1e-18L, "x");
    EXPECT_VVD(pole.y(), -std::sin(eps), 1e-18L, "y");
    EXPECT_VVD(pole.z(), std::cos(eps), 1e-18L, "z");
    const Vector3 v = EclipticToCrs(58000.0L, 4.0L, -0.08L, 384400.0L);
    EXPECT_VVD(Norm(v), 384400.0L, 1e-12L, "length, km");
}

TEST(EclipticConversions, CrsEqualsMeanOfDateAtJ2000) {
    // Precession is the identity at J2000.0.
    const EclipticPosition moon = LunarSeries(J2000);
    const Vector3 a = EclipticToEquatorial(J2000, moon.longitude, moon.latitude, moon.distance);
    const Vector3 b = EclipticToCrs(J2000, moon.longitude, moon.latitude, moon.distance);
    for (int i = 1; i <= 3; ++i) EXPECT_VVD(b(i), a(i), 1e-18L * moon.distance, "component " + std::to_string(i));
}

}  // namespace
