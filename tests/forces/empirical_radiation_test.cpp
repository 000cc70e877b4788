#include "orbitlib/forces/empirical_radiation.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {


Real Degrees(Real deg) { return deg * Pi / 180; }

// Position and velocity on a circular orbit of radius r (km) and speed w
// (km/s) from its node, inclination and argument of latitude, built from
// the rotation Rz(node) Rx(i) of the orbital plane.
struct State { Vector3 r, v; };
State CircularOrbit(Real r, Real w, Real node, Real inclination, Real u) {
    const Real cO = std::cos(node), sO = std::sin(node), ci = std::cos(inclination), si = std::sin(inclination);
    const Real cu = std::cos(u), su = std::sin(u);
    const Vector3 p(cO * cu - sO * su * ci, sO * cu + cO * su * ci, su * si);   // along r
    const Vector3 q(-cO * su - sO * cu * ci, -sO * su + cO * cu * ci, cu * si);  // along the motion
    return {r * p, w * q};
}

const Vector3 kSun(AstronomicalUnit * 0.6L, AstronomicalUnit * -0.7L, AstronomicalUnit * 0.3L);

}  // namespace

TEST(EmpiricalRadiation, ArgumentOfLatitudeOfKnownOrbits) {
    struct Case { Real node, inclination, u; const char* why; };
    const Case cases[] = {
        {0, 55, 0, "at the ascending node"},
        {40, 55, 90, "90 degrees past the node, highest point"},
        {-120, 64.8L, 179, "just before the descending node"},
        {200, 56, -90, "lowest point"},
        {10, 120, 33, "retrograde orbit"},
        {0, 0, 75, "equatorial orbit: u from the x axis"},
    };
    for (const Case& c : cases) {
        const State s = CircularOrbit(26560, 3.87L, Degrees(c.node), Degrees(c.inclination), Degrees(c.u));
        const Real u = SunFrame(s.r, s.v, kSun).argumentOfLatitude;
        EXPECT_VVD(std::remainder(u - Degrees(c.u), TwoPi), 0.0L, 1e-15L, c.why);
    }
}

TEST(EmpiricalRadiation, FrameIsRightHandedAndSunOriented) {
    // Several satellites around the orbit, Sun in a general direction.
    for (int k = 0; k < 12; ++k) {
        const State s = CircularOrbit(26560, 3.87L, Degrees(30), Degrees(55), Degrees(30 * k + 7));
        const SunOrientedFrame f = SunFrame(s.r, s.v, kSun);
        const Vector3 toSun = kSun - s.r;
        EXPECT_VVD(Dot(f.d, toSun), Norm(toSun), 1e-6L, "e_D points at the Sun");
        EXPECT_VVD(Dot(f.y, s.r), 0.0L, 1e-12L, "e_Y is normal to r");
        EXPECT_GT(Dot(f.y, Cross(f.d, s.r)), 0.0L) << "e_Y along e_D x r";
        EXPECT_VVD(Dot(f.b, Cross(s.r, kSun)), 0.0L, 1e-3L, "e_B in the Sun-Earth-satellite plane");
        const Vector3 axes[3] = {f.d, f.y, f.b};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_VVD(Dot(axes[i], axes[j]), i == j ? 1.0L : 0.0L, 1e-18L, "orthonormal");
        EXPECT_VVD(Dot(Cross(f.d, f.y), f.b), 1.0L, 1e-18L, "right-handed: e_D x e_Y = e_B");
    }
}

TEST(EmpiricalRadiation, AccelerationInAnExplicitFrame) {
    // Sun far along +x, satellite on +y at the ascending node of a polar
    // orbit moving along +z: e_D = unit(D, -R, 0), e_Y = +z,
    // e_B = e_D x z = unit(-R, -D, 0), u = 0.
    const Real D = AstronomicalUnit, R = 26560;
    const Vector3 sun(D, 0, 0), r(0, R, 0), v(0, 0, 3.87L);
    const Real n = std::hypot(D, R);
    const Vector3 eD(D / n, -R / n, 0), eY(0, 0, 1), eB(-R / n, -D / n, 0);
    const EmpiricalCoefficients c{1e-10L, -2e-12L, 3e-12L, 4e-12L, 5e-12L};
    const Real scale = (AstronomicalUnit / n) * (AstronomicalUnit / n);
    const Vector3 expected = scale * (c.d0 * eD + c.y0 * eY + (c.b0 + c.bc) * eB);
    const Vector3 got = EmpiricalRadiationAcceleration(r, v, sun, c);
    for (int i = 1; i <= 3; ++i) EXPECT_VVD(got(i), expected(i), 1e-24L, "component in the explicit frame");
    EXPECT_EQ(SunFrame(r, v, sun).argumentOfLatitude, 0.0L) << "the satellite is at the node";
}

TEST(EmpiricalRadiation, OncePerRevolutionTermsAtTheirPhases) {
    // Only Bc acts at u = 0 and only Bs at u = 90 degrees, both along e_B.
    const EmpiricalCoefficients c{0, 0, 0, 7e-12L, -3e-12L};
    struct Case { Real u, expectedAlongB; const char* why; };
    const Case cases[] = {{0, 7e-12L, "cos u = 1"}, {90, -3e-12L, "sin u = 1"}, {180, -7e-12L, "cos u = -1"}};
    for (const Case& k : cases) {
        const State s = CircularOrbit(26560, 3.87L, Degrees(15), Degrees(55), Degrees(k.u));
        const SunOrientedFrame f = SunFrame(s.r, s.v, kSun);
        const Real ratio = AstronomicalUnit / Norm(kSun - s.r);
        const Vector3 a = EmpiricalRadiationAcceleration(s.r, s.v, kSun, c);
        EXPECT_VVD(Dot(a, f.b), ratio * ratio * k.expectedAlongB, 1e-24L, k.why);
        EXPECT_VVD(Dot(a, f.d), 0.0L, 1e-24L, k.why);
        EXPECT_VVD(Dot(a, f.y), 0.0L, 1e-24L, k.why);
    }
}

TEST(EmpiricalRadiation, InverseSquareOfTheSunDistance) {
    const EmpiricalCoefficients c{1e-10L, 2e-12L, -3e-12L, 1e-12L, 2e-12L};
    const State s = CircularOrbit(26560, 3.87L, Degrees(70), Degrees(55), Degrees(40));
    const Vector3 direction = (1.0L / Norm(kSun)) * kSun;
    // The Sun at exactly 1 AU from the satellite: the magnitude is that of
    // the coefficients; at 2 AU a quarter of it.
    const Vector3 sun1 = s.r + AstronomicalUnit * direction;
    const Vector3 sun2 = s.r + 2 * AstronomicalUnit * direction;
    const Vector3 a1 = EmpiricalRadiationAcceleration(s.r, s.v, sun1, c);
    const Vector3 a2 = EmpiricalRadiationAcceleration(s.r, s.v, sun2, c);
    const Real u = SunFrame(s.r, s.v, sun1).argumentOfLatitude;
    const Real alongB = c.b0 + c.bc * std::cos(u) + c.bs * std::sin(u);
    EXPECT_VVD(Norm(a1), std::sqrt(c.d0 * c.d0 + c.y0 * c.y0 + alongB * alongB), 1e-24L, "at 1 AU");
    for (int i = 1; i <= 3; ++i) EXPECT_VVD(a2(i), 0.25L * a1(i), 1e-24L, "at 2 AU, (1/2)^2");
}

TEST(EmpiricalRadiation, SatelliteOnTheSunLine) {
    // Between the Earth and the Sun, on the line of centres: e_D is the Sun
    // direction and d = |s| - |r|; the frame stays orthonormal.
    const Vector3 direction = (1.0L / Norm(kSun)) * kSun;
    const Vector3 r = 26560.0L * direction;
    const Vector3 v(0.0L, 1.2L, 3.6L);
    const EmpiricalCoefficients c{1e-10L, 0, 0, 0, 0};
    const Real d = Norm(kSun) - 26560.0L;
    const Vector3 a = EmpiricalRadiationAcceleration(r, v, kSun, c);
    for (int i = 1; i <= 3; ++i)
        EXPECT_VVD(a(i), (AstronomicalUnit / d) * (AstronomicalUnit / d) * c.d0 * direction(i), 1e-24L,
                   "D0 along the Sun line");
    const SunOrientedFrame f = SunFrame(r, v, kSun);
    EXPECT_VVD(Norm(f.y), 1.0L, 1e-18L, "e_Y defined on the Sun line");
    EXPECT_VVD(Dot(f.y, f.d), 0.0L, 1e-18L, "e_Y normal to e_D");
    EXPECT_VVD(Dot(Cross(f.d, f.y), f.b), 1.0L, 1e-18L, "still right-handed");
    EXPECT_VVD(Dot(f.y, v), 0.0L, 1e-15L, "e_Y from e_D x v on the Sun line");
}
