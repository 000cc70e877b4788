#include "orbitlib/core/constants.h"
#include "orbitlib/forces/tides.h"

#include <cmath>

#include "orbitlib/forces/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// The tide of one body written directly from its definition:
//   Delta C_2m + i Delta S_2m = (k2/5) mu (R/d)^3 P_2m(sin phi) e^(i m lambda).
TidalIncrements ClosedFormTide(Real distance, Real latitude, Real longitude, Real massRatio) {
    const Real f = LoveNumberK2 / 5 * massRatio * std::pow(EarthRadius / distance, 3);
    const Real sp = std::sin(latitude), cp = std::cos(latitude);
    const Real p2[3] = {1.5L * sp * sp - 0.5L, 3 * sp * cp, 3 * cp * cp};
    TidalIncrements t;
    for (int m = 0; m <= 2; ++m) {
        t.DeltaC[m] = f * p2[m] * std::cos(m * longitude);
        t.DeltaS[m] = m == 0 ? 0.0L : f * p2[m] * std::sin(m * longitude);
    }
    return t;
}

}  // namespace

TEST(Tides, OneBodyMatchesTheClosedForm) {
    struct Case { Real distance, latitudeDeg, longitudeDeg, massRatio; const char* why; };
    const Case cases[] = {
        {384400.0L, 0.0L, 0.0L, MoonEarthMassRatio, "Moon on the terrestrial x axis"},
        {384400.0L, 0.0L, 123.0L, MoonEarthMassRatio, "Moon in the equatorial plane"},
        {370000.0L, 28.5L, -40.0L, MoonEarthMassRatio, "Moon at its northern standstill"},
        {1.496e8L, -23.4L, 200.0L, SunEarthMassRatio, "Sun at the December solstice"},
    };
    for (const Case& c : cases) {
        const Real phi = c.latitudeDeg * Pi / 180, lambda = c.longitudeDeg * Pi / 180;
        const Vector3 body(c.distance * std::cos(phi) * std::cos(lambda),
                           c.distance * std::cos(phi) * std::sin(lambda), c.distance * std::sin(phi));
        TidalIncrements got;
        AddBodyTide(body, c.massRatio, got);
        const TidalIncrements expected = ClosedFormTide(c.distance, phi, lambda, c.massRatio);
        // Both are a dozen roundings from the same inputs; the increments
        // are of order 1e-8, so 1e-24 is some 1e-16 relative.
        for (int m = 0; m <= 2; ++m) {
            EXPECT_VVD(got.DeltaC[m], expected.DeltaC[m], 1e-24L, c.why);
            EXPECT_VVD(got.DeltaS[m], expected.DeltaS[m], 1e-24L, c.why);
        }
    }
}

TEST(Tides, SpecialPositionsGiveTheirExactPattern) {
    const Real d = 384400.0L;
    const Real f = MoonEarthMassRatio * std::pow(EarthRadius / d, 3) / 5;
    {
        // In the equatorial plane: P20 = -1/2, no order-1 terms at all.
        TidalIncrements t;
        AddBodyTide(Vector3(d * std::cos(0.7L), d * std::sin(0.7L), 0), MoonEarthMassRatio, t);
        EXPECT_VVD(t.DeltaC[0], -0.5L * LoveNumberK2 * f, 1e-24L, "P20 = -1/2 on the equator");
        EXPECT_EQ(t.DeltaC[1], 0.0L) << "no C21 from the equatorial plane";
        EXPECT_EQ(t.DeltaS[1], 0.0L) << "no S21 from the equatorial plane";
    }
    {
        // On the x axis: C22 = 3/5 k2 mu (R/d)^3 and no sine terms.
        TidalIncrements t;
        AddBodyTide(Vector3(d, 0, 0), MoonEarthMassRatio, t);
        EXPECT_VVD(t.DeltaC[2], 3 * LoveNumberK2 * f, 1e-24L, "C22 of a body on the x axis");
        EXPECT_EQ(t.DeltaS[1], 0.0L);
        EXPECT_EQ(t.DeltaS[2], 0.0L);
        EXPECT_EQ(t.DeltaS[0], 0.0L) << "there is no S20";
    }
}

TEST(Tides, HookTouchesDegreeTwoOnly) {
    TidalIncrements t;
    t.DeltaC[0] = 1e-9L; t.DeltaC[1] = 2e-9L; t.DeltaC[2] = 3e-9L;
    t.DeltaS[0] = 7.0L;  // must never be used: there is no S20
    t.DeltaS[1] = 4e-9L; t.DeltaS[2] = 5e-9L;
    for (int m = 0; m <= 2; ++m) {
        Real c = 1e-6L, s = m == 0 ? 0.0L : -1e-6L;
        AddTidalCorrection(t, 2, m, c, s);
        EXPECT_EQ(c, 1e-6L + t.DeltaC[m]) << "C2" << m;
        EXPECT_EQ(s, m == 0 ? 0.0L : -1e-6L + t.DeltaS[m]) << "S2" << m;
    }
    for (int n = 3; n <= 12; ++n) {
        for (int m = 0; m <= 2; ++m) {
            Real c = 1e-7L, s = 2e-7L;
            AddTidalCorrection(t, n, m, c, s);
            EXPECT_EQ(c, 1e-7L) << "degree " << n << " untouched";
            EXPECT_EQ(s, 2e-7L) << "degree " << n << " untouched";
        }
    }
}

TEST(Tides, CorrectionsStartAfreshAtEveryCall) {
    const TerrestrialRotation rotation = CrsToTrsMatrix(56232.25L, 0.0L);
    const TidalIncrements first = TidalCorrections(rotation.tdb, rotation.matrix);
    const TidalIncrements second = TidalCorrections(rotation.tdb, rotation.matrix);
    EXPECT_EQ(first, second) << "nothing accumulates between calls";
    // k2/5 mu (R/d)^3 is at most 4.2e-9 for the Moon (at perigee) and 1.7e-9
    // for the Sun, 5.9e-9 together.  Both bodies stay within 35 degrees of the
    // equator, where P20 = 1.5 sin^2 phi - 0.5 lies in [-0.5, -0.006], so the
    // tide lowers C20 below the permanent term by at most half of 5.9e-9;
    // |P21| <= 1.5 and |P22| <= 3.
    const Real permanent = std::sqrt(5.0L) * PermanentTideC20;
    const Real bound = 5.9e-9L;
    EXPECT_LT(first.DeltaC[0] - permanent, 0.0L) << "the bodies lower C20";
    EXPECT_GT(first.DeltaC[0] - permanent, -0.5L * bound);
    EXPECT_LT(std::fabs(first.DeltaC[1]), 1.5L * bound);
    EXPECT_LT(std::fabs(first.DeltaS[1]), 1.5L * bound);
    EXPECT_LT(std::fabs(first.DeltaC[2]), 3 * bound);
    EXPECT_LT(std::fabs(first.DeltaS[2]), 3 * bound);
    EXPECT_EQ(first.DeltaS[0], 0.0L);
}
