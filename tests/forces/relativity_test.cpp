#include "orbitlib/forces/relativity.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/integration/gauss_radau.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

// The Earth's central attraction, with or without the Schwarzschild term.
struct CentralWithRelativity {
    bool relativity = true;
    void operator()(Mjd, const Vector3& r, const Vector3& v, Vector3& a) const {
        const Real r2 = Dot(r, r);
        a = (-EarthGM / (r2 * std::sqrt(r2))) * r;
        if (relativity) a = a + SchwarzschildAcceleration(r, v);
    }
};

// The direction of the perigee in the xy plane: the angle of the
// eccentricity vector (v x h) / GM - r / |r|.
Real PerigeeAngle(const Vector3& r, const Vector3& v) {
    const Vector3 e = (1.0L / EarthGM) * Cross(v, Cross(r, v)) - (1.0L / Norm(r)) * r;
    return std::atan2(e(2), e(1));
}

// The perigee angle after the given revolutions of a truth orbit of
// semi-major axis a and eccentricity e, perigee on +x at the start.
Real PerigeeAfter(Real a, Real e, int revolutions, bool relativity) {
    const Real period = TwoPi * std::sqrt(a * a * a / EarthGM);
    const int stepsPerRevolution = 400;
    const Real h = period / stepsPerRevolution;
    const Real rp = a * (1 - e);
    Vector3 x(rp, 0, 0), v(0, std::sqrt(EarthGM * (1 + e) / rp), 0), x0, v0;
    Mjd t = 56232.0L, t0 = t;
    GaussRadauIntegrator<CentralWithRelativity> integrator(CentralWithRelativity{relativity});
    integrator.SetCorrectorPasses(16);
    for (int k = 0; k < revolutions * stepsPerRevolution; ++k) integrator.IntegrationStep(h, t0, x0, v0, t, x, v);
    return PerigeeAngle(x, v);
}

}  // namespace

TEST(Relativity, PerigeeAdvanceOfATruthOrbitIsTheClosedForm) {
    // Per revolution the Schwarzschild term turns the perigee forward by
    // 6 pi GM / (c^2 a (1 - e^2)) (some 1e-8 rad); the Newtonian orbit
    // integrated alike stays put, so their difference after some
    // revolutions is the advance alone.
    struct Case { Real a, e; int revolutions; const char* why; };
    const Case cases[] = {
        {12000, 0.3L, 20, "medium orbit"},
        {7000, 0.05L, 30, "low, nearly circular orbit"},
        {26560, 0.7L, 10, "Molniya-like orbit"},
    };
    for (const Case& c : cases) {
        const Real advance = PerigeeAfter(c.a, c.e, c.revolutions, true) - PerigeeAfter(c.a, c.e, c.revolutions, false);
        const Real expected =
            c.revolutions * 6 * Pi * EarthGM / (SpeedOfLight * SpeedOfLight * c.a * (1 - c.e * c.e));
        EXPECT_VVD(advance, expected, 0.002L * expected, c.why);
    }
}

TEST(Relativity, TermOfACircularOrbitPointsOutwardWithItsClosedSize) {
    // On a circular orbit r . v = 0 and v^2 = GM/r: a = 3 (GM/r)^2 / (c^2 r) r/|r|.
    const Real r = 26560, w = std::sqrt(EarthGM / r);
    const Vector3 position(r * 0.6L, r * 0.8L, 0), velocity(-w * 0.8L, w * 0.6L, 0);
    const Vector3 a = SchwarzschildAcceleration(position, velocity);
    const Real size = 3 * (EarthGM / r) * (EarthGM / r) / (SpeedOfLight * SpeedOfLight * r);
    for (int i = 1; i <= 3; ++i) EXPECT_VVD(a(i), size * position(i) / r, 1e-24L, "radial, 3 (GM/r)^2 / (c^2 r)");
}
