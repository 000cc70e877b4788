// The Sun and Moon series at J2000.0 and around it: the full series against
// the low-precision ones, the fraction toward zero before J2000.0, and the
// conversions from ecliptic coordinates to rectangular ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "orbitlib/ephemerides/series_constants.h"
#include "orbitlib/ephemerides/series_tables.h"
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


// The full series take each term's sine and cosine as the product of the
// multiples of their arguments (AngleMultiples).  Against the series
// written out here term by term, each term's argument summed and its sine
// or cosine taken by the library, over 1900-2100: the Moon within 1e-17
// rad in both angles and 1e-11 km in distance, the Sun within 4e-18 rad in
// longitude (a few units in the last place of a whole angle), 1e-18 rad in
// latitude and 1e-17 AU (a wrong multiple or sign of one term would show
// by its amplitude, 0.01" or 1e-8 AU at least).
TEST(FullSeries, TermsFromMultipleAnglesAgreeWithTheTermByTermSums) {
    Real largestMoon[3] = {0.0L, 0.0L, 0.0L};
    Real largestSun[3] = {0.0L, 0.0L, 0.0L};
    for (Mjd t = J2000 - 36525.0L; t <= J2000 + 36525.0L; t += 3.71L) {
        const FundamentalArgumentSet a = LongPeriodCorrections(t, FundamentalArguments(t));
        const auto argument = [&a](const LunarSeriesTerm& term) {
            return term.d * a.D + term.lPrime * a.lPrime + term.l * a.l + term.f * a.F;
        };
        Real sumP = 0.0L, sumL = 0.0L, sumB = 0.0L;
        for (const LunarSeriesTerm& term : LunarParallaxTerms) sumP += term.coefficient * std::cos(argument(term));
        for (const LunarSeriesTerm& term : LunarLongitudeTerms) sumL += term.coefficient * std::sin(argument(term));
        for (const LunarSeriesTerm& term : LunarLatitudeTerms) sumB += term.coefficient * std::sin(argument(term));
        const EclipticPosition moon = LunarSeries(t);
        largestMoon[0] = std::max(largestMoon[0], std::fabs(moon.longitude - (a.L + Arcsecond * sumL)));
        largestMoon[1] = std::max(largestMoon[1], std::fabs(moon.latitude - Arcsecond * sumB));
        largestMoon[2] = std::max(
            largestMoon[2],
            std::fabs(moon.distance - ParallaxEarthRadius / ((LunarParallaxConstant + sumP) * ParallaxFactor)));

        // The Sun: the series' arguments as it forms them, its planetary
        // terms term by term; the lunar and long-period terms as written.
        const Real T = JulianCenturiesFromJ2000(t);
        const auto turn = [](Real phase, Real rate, Real T) { return TwoPiAsWritten * Frac(phase + rate * T); };
        const Real V = turn(0.1387306L, 162.5485917L, T), M = turn(0.9931266L, 99.9973604L, T);
        const Real Ma = turn(0.054325L, 53.1666028L, T), J = turn(0.055175L, 8.4293972L, T);
        const Real S = turn(0.88165L, 3.3938722L, T), D = turn(0.8274L, 1236.8531L, T);
        const Real A = turn(0.3749L, 1325.5524L, T), U = turn(0.2591L, 1342.2278L, T);
        Real dL = 0.0L, dR = 0.0L, dB = 0.0L;
        for (const SolarPerturbationTerm& term : SolarPerturbationTerms) {
            const Real x = term.m * M + term.v * V + term.ma * Ma + term.j * J + term.s * S;
            const Real f = term.power == 0 ? 1.0L : term.power == 1 ? T : T * T;
            dL += (term.longitudeCos * std::cos(x) + term.longitudeSin * std::sin(x)) * f;
            dR += (term.distanceCos * std::cos(x) + term.distanceSin * std::sin(x)) * f;
            dB += (term.latitudeCos * std::cos(x) + term.latitudeSin * std::sin(x)) * f;
        }
        dL += 6.45L * std::sin(D) - 0.42L * std::sin(D - A) + 0.18L * std::sin(D + A) + 0.17L * std::sin(D - M) -
              0.06L * std::sin(D + M);
        dR += 30.76L * std::cos(D) - 3.06L * std::cos(D - A) + 0.85L * std::cos(D + A) - 0.58L * std::cos(D + M) +
              0.57L * std::cos(D - M);
        dB += 0.576L * std::sin(U);
        dL += 6.4L * std::sin(TwoPiAsWritten * (0.6983L + 0.0561L * T)) +
              1.87L * std::sin(TwoPiAsWritten * (0.5764L + 0.4174L * T)) +
              0.27L * std::sin(TwoPiAsWritten * (0.4189L + 0.3306L * T)) +
              0.2L * std::sin(TwoPiAsWritten * (0.3581L + 2.4814L * T));
        const EclipticPosition sun = SolarSeries(t);
        const Real longitude =
            TwoPiAsWritten * Frac(M / TwoPiAsWritten + 0.7859453L + ((6191.2L + 1.1L * T) * T + dL) / 1296000.0L);
        largestSun[0] = std::max(largestSun[0], std::fabs(AngleDifference(sun.longitude, longitude)));
        largestSun[1] = std::max(largestSun[1], std::fabs(sun.latitude - Arcsecond * dB));
        largestSun[2] = std::max(largestSun[2], std::fabs(sun.distance - (1.0001398L - 7e-07L * T + 1e-06L * dR)));
    }
    std::printf("largest differences: Moon %.2Le %.2Le rad %.2Le km, Sun %.2Le %.2Le rad %.2Le AU\n", largestMoon[0],
                largestMoon[1], largestMoon[2], largestSun[0], largestSun[1], largestSun[2]);
    EXPECT_LT(largestMoon[0], 1e-17L);
    EXPECT_LT(largestMoon[1], 1e-17L);
    EXPECT_LT(largestMoon[2], 1e-11L);
    EXPECT_LT(largestSun[0], 4e-18L);
    EXPECT_LT(largestSun[1], 1e-18L);
    EXPECT_LT(largestSun[2], 1e-17L);
}

}  // namespace
