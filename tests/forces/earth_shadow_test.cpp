#include "orbitlib/forces/earth_shadow.h"

#include <algorithm>
#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

Vector3 Unit(const Vector3& a) { return (1.0L / Norm(a)) * a; }

// A general orientation, so that no case sits on a coordinate axis.
const Matrix3 kTurn = MatrixProduct(RotationMatrix(3, 0.7L), RotationMatrix(1, -0.4L));
Vector3 Turned(Real x, Real y) { return MatrixTimesVector(kTurn, Vector3(x, y, 0)); }

// The Sun on the turned x axis at 1 AU; the satellite at (x, y) of the
// turned plane: x < 0 is behind the Earth, y the distance from the axis.
const Real kSunDistance = AstronomicalUnit;
const Vector3 kSun = Turned(kSunDistance, 0);

// The visible fraction of the Sun's disc integrated numerically on the
// sphere of directions: the disc is swept by great-circle rays from its
// centre at N azimuths; along each ray the part hidden by the Earth is the
// set where the direction lies within the Earth's angular radius, one
// interval found from w(t) . e = p cos t + q sin t; the visible solid angle
// of the ray is the integral of sin t over the rest of [0, a].
Real NumericalFraction(const Vector3& r, const Vector3& sun, int azimuths) {
    const Vector3 s = Unit(sun - r);
    const Vector3 e = Unit((-1.0L) * r);
    const Real a = std::asin(SunRadius / Norm(sun - r));
    const Real cosB = std::sqrt(1 - (EarthRadius / Norm(r)) * (EarthRadius / Norm(r)));
    // Two directions normal to s.
    const Vector3 helper = std::fabs(s.x()) < 0.9L ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 e1 = Unit(Cross(s, helper));
    const Vector3 e2 = Cross(s, e1);
    auto cap = [](Real t0, Real t1) { return std::cos(t0) - std::cos(t1); };  // integral of sin t
    Real visible = 0;
    for (int k = 0; k < azimuths; ++k) {
        const Real phi = TwoPi * (k + 0.5L) / azimuths;
        const Vector3 ray = std::cos(phi) * e1 + std::sin(phi) * e2;
        const Real p = Dot(s, e), q = Dot(ray, e);
        const Real rho = std::hypot(p, q);
        Real hidden = 0;
        if (rho > cosB) {
            const Real centre = std::atan2(q, p), half = std::acos(cosB / rho);
            const Real lo = std::max(0.0L, centre - half), hi = std::min(a, centre + half);
            if (hi > lo) hidden = cap(lo, hi);
        }
        visible += cap(0, a) - hidden;
    }
    return visible / (azimuths * cap(0, a));
}

}  // namespace

TEST(EarthShadow, ClosedCases) {
    struct Case { Real x, y, fraction; const char* why; };
    const Case cases[] = {
        {26560, 0, 1, "between the Earth and the Sun"},
        {0, 26560, 1, "beside the Earth, far from the shadow"},
        {-26560, 0, 0, "on the anti-Sun axis of a navigation orbit, deep in the umbra"},
        {-7000, 3000, 0, "low orbit inside the umbra, off the axis"},
        {-7000, 6800, 1, "low orbit just outside the penumbra"},
    };
    for (const Case& c : cases) {
        const Vector3 r = Turned(c.x, c.y);
        EXPECT_EQ(SunlitFraction(r, kSun), c.fraction) << c.why;
        const bool lit = c.fraction == 1;
        EXPECT_EQ(PenumbraMargin(r, kSun) > 0, lit) << c.why;
        EXPECT_EQ(UmbraMargin(r, kSun) < 0, !lit) << c.why;
    }
    const ShadowGeometry g = ShadowAngles(Turned(-26560, 0), kSun);
    EXPECT_VVD(g.separation, 0.0L, 1e-15L, "Sun and Earth centres in one direction");
    EXPECT_VVD(g.earthRadius, std::asin(EarthRadius / 26560), 1e-18L, "Earth's angular radius");
    EXPECT_VVD(g.sunRadius, std::asin(SunRadius / (kSunDistance + 26560)), 1e-18L, "Sun's angular radius");
}

TEST(EarthShadow, PenumbralFractionMatchesNumericalIntegration) {
    // Sweeps across the penumbra of a navigation and a low orbit, and an
    // annular case far behind the Earth (the Earth's disc inside the Sun's).
    struct Sweep { Real x, y0, y1; int count; const char* why; };
    const Sweep sweeps[] = {
        {-26560, EarthRadius - 140, EarthRadius + 140, 21, "navigation orbit"},
        {-7000, EarthRadius - 15, EarthRadius + 15, 13, "low orbit"},
        {-3.0e6L, -9000, 9000, 7, "annular, 3 million km behind the Earth"},
    };
    int inPenumbra = 0;
    for (const Sweep& s : sweeps) {
        for (int k = 0; k < s.count; ++k) {
            const Vector3 r = Turned(s.x, s.y0 + (s.y1 - s.y0) * k / (s.count - 1));
            const Real got = SunlitFraction(r, kSun);
            if (got > 0 && got < 1) ++inPenumbra;
            // The azimuth sum converges slowly at the rays tangent to the
            // Earth's rim; 20000 azimuths leave some 1e-7, far below the
            // 3e-5 (navigation orbit) to 1.3e-4 (low orbit) by which the
            // plane approximation of the two discs differs.
            EXPECT_VVD(got, NumericalFraction(r, kSun, 20000), 1e-6L, s.why);
        }
    }
    EXPECT_GE(inPenumbra, 25) << "the sweeps must mostly lie in partial shadow";
}

TEST(EarthShadow, FractionIsContinuousAcrossBothBoundaries) {
    // March across the whole shadow of a navigation orbit in 50 m steps.
    // The fraction can change at most as fast as the widest chord of the
    // Sun's disc sweeps it: |dF/dc| <= 2 / (pi a) (plus a small spherical
    // excess), c the separation of the centres.
    const Real x = -26560;
    Vector3 previous = Turned(x, -EarthRadius - 300);
    Real previousFraction = SunlitFraction(previous, kSun);
    int entries = 0, umbraEntries = 0;
    for (Real y = -EarthRadius - 300 + 0.05L; y <= -EarthRadius + 300; y += 0.05L) {
        const Vector3 r = Turned(x, y);
        const Real f = SunlitFraction(r, kSun);
        const ShadowGeometry g0 = ShadowAngles(previous, kSun), g1 = ShadowAngles(r, kSun);
        const Real bound = 1.01L * 2 / (Pi * g1.sunRadius) *
                           std::fabs(g1.separation - g0.separation - (g1.earthRadius - g0.earthRadius));
        EXPECT_LE(std::fabs(f - previousFraction), bound + 1e-12L) << "jump at y = " << orbittest::Show(y);
        // Each margin changes sign exactly where the fraction leaves 1 or
        // reaches 0.
        EXPECT_EQ(f == 1, PenumbraMargin(r, kSun) >= 0) << orbittest::Show(y);
        EXPECT_EQ(f == 0, UmbraMargin(r, kSun) <= 0) << orbittest::Show(y);
        if ((f < 1) != (previousFraction < 1)) ++entries;
        if ((f == 0) != (previousFraction == 0)) ++umbraEntries;
        previous = r;
        previousFraction = f;
    }
    EXPECT_EQ(entries, 1) << "the march crosses the penumbra boundary once";
    EXPECT_EQ(umbraEntries, 1) << "and the umbra boundary once";
}

TEST(EarthShadow, MarginsVanishOnTheTangentCones) {
    // In the plane through the Sun's and the Earth's centres: the umbra cone
    // touches both spheres on the same side, apex behind the Earth at
    // L = R_E / sin(theta), sin(theta) = (R_S - R_E) / D; the penumbra cone
    // touches them on opposite sides, apex between them at R_E / sin(theta'),
    // sin(theta') = (R_S + R_E) / D.
    const Real D = kSunDistance;
    const Real su = (SunRadius - EarthRadius) / D, tu = su / std::sqrt(1 - su * su);
    const Real sp = (SunRadius + EarthRadius) / D, tp = sp / std::sqrt(1 - sp * sp);
    const Real apexUmbra = EarthRadius / su, apexPenumbra = EarthRadius / sp;
    for (Real t : {7000.0L, 26560.0L, 42164.0L, 400000.0L}) {
        const Vector3 onUmbraCone = Turned(-t, (apexUmbra - t) * tu);
        const Vector3 onPenumbraCone = Turned(-t, -(apexPenumbra + t) * tp);
        EXPECT_VVD(UmbraMargin(onUmbraCone, kSun), 0.0L, 1e-16L, "umbra cone");
        EXPECT_VVD(PenumbraMargin(onPenumbraCone, kSun), 0.0L, 1e-16L, "penumbra cone");
        EXPECT_EQ(SunlitFraction(onPenumbraCone, kSun) > 1 - 1e-9L, true) << "rims touch from outside";
        EXPECT_EQ(SunlitFraction(onUmbraCone, kSun) < 1e-9L, true) << "rims touch from inside";
    }
}

TEST(EarthShadow, FullSunlightExactlyWhereThePenumbraMarginIsPositive) {
    // Full sunlight is taken without the angles where it is clear; at every
    // height, from a low orbit to beyond geostationary, the fraction is 1
    // exactly where the angles put the satellite outside the penumbra, in
    // steps of 1 m across the boundary and from the Sun's side round to it.
    for (const Real x : {-6778.0L, -7500.0L, -12000.0L, -26560.0L, -42164.0L, -60000.0L}) {
        const Real radius = std::fabs(x);
        // The penumbra boundary lies near |y| = EarthRadius (a little
        // outside it, more so far behind the Earth).
        for (Real y = EarthRadius - 2000; y <= EarthRadius + 2000; y += 1.0L) {
            const Vector3 r = Turned(x, y);
            EXPECT_EQ(SunlitFraction(r, kSun) == 1, PenumbraMargin(r, kSun) >= 0)
                << "x = " << orbittest::Show(x) << ", y = " << orbittest::Show(y);
        }
        for (int k = 0; k < 360; ++k) {
            const Real angle = Pi * k / 360;
            const Vector3 r = Turned(radius * std::cos(angle), radius * std::sin(angle));
            EXPECT_EQ(SunlitFraction(r, kSun) == 1, PenumbraMargin(r, kSun) >= 0)
                << "radius " << orbittest::Show(radius) << ", angle " << k << "/360 of pi";
        }
    }
}
