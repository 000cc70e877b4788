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

TEST(ExtendedEmpiricalRadiation, SunRelativeArgumentOfLatitudeOfKnownGeometries) {
    // The Sun placed at the argument of latitude us in the orbital plane and
    // beta out of it (toward the normal h): du = u - us whatever beta.
    struct Case { Real node, inclination, u, us, beta; const char* why; };
    const Case cases[] = {
        {30, 55, 100, 40, 0, "Sun in the plane"},
        {30, 55, 100, 40, 32, "beta 32 degrees"},
        {-75, 43, -20, 150, -60, "beta -60 degrees, du across -pi"},
        {120, 56, 0, 0, 10, "satellite nearest the Sun: du = 0"},
        {10, 120, 200, 10, 25, "retrograde orbit"},
        {0, 0, 75, -30, 45, "equatorial orbit"},
    };
    for (const Case& c : cases) {
        const State s = CircularOrbit(26560, 3.87L, Degrees(c.node), Degrees(c.inclination), Degrees(c.u));
        const State p = CircularOrbit(1, 1, Degrees(c.node), Degrees(c.inclination), Degrees(c.us));
        const Vector3 h = Cross(s.r, s.v);
        const Vector3 normal = (1.0L / Norm(h)) * h;
        const Vector3 sun = AstronomicalUnit * (std::cos(Degrees(c.beta)) * p.r + std::sin(Degrees(c.beta)) * normal);
        const Real du = SunRelativeArgumentOfLatitude(s.r, s.v, sun);
        EXPECT_VVD(std::remainder(du - Degrees(c.u - c.us), TwoPi), 0.0L, 1e-15L, c.why);
    }
}

TEST(ExtendedEmpiricalRadiation, EveryTermInAnExplicitFrame) {
    // An equatorial orbit (h along +z), the Sun at distance D along
    // (cos b cos 50, cos b sin 50, sin b): its projection on the plane lies
    // 50 degrees from +x (and from the node direction of u), and the
    // satellite at angle t = du + 50 from +x.  The frame written out by
    // components, with c = D cos b:
    // e_D = (c cos 50 - R cos t, c sin 50 - R sin t, D sin b) / |...|,
    // e_Y = unit(e_D x r), e_B = e_D x e_Y.  Each case sets one coefficient
    // at a phase where its factor is known in closed form.
    const Real D = AstronomicalUnit, R = 29600;
    struct Case { Real t, b; int k; Real dFactor, yFactor, bFactor; const char* why; };  // t: du, degrees
    const Real h = std::sqrt(0.5L);
    const Case cases[] = {
        {0, 20, 0, 1, 0, 0, "D0 at noon"},
        {90, 20, 1, -1, 0, 0, "D2c: cos 2du = -1 at du = 90"},
        {45, -35, 2, 1, 0, 0, "D2s: sin 2du = 1 at du = 45"},
        {90, 10, 3, 1, 0, 0, "D4c: cos 4du = 1 at du = 90"},
        {22.5L, 10, 4, 1, 0, 0, "D4s: sin 4du = 1 at du = 22.5"},
        {135, -50, 4, 0, 0, 0, "D4s: sin 4du = 0 at du = 135"},
        {60, 30, 5, 0, 1, 0, "Y0"},
        {200, 30, 6, 0, 0, 1, "B0"},
        {180, 5, 7, 0, 0, -1, "B1c: cos du = -1 at midnight"},
        {-45, 40, 8, 0, 0, -h, "B1s: sin du at du = -45"},
        {45, 40, 7, 0, 0, h, "B1c: cos du at du = 45"},
    };
    for (const Case& c : cases) {
        const Real du = Degrees(c.t), t = du + Degrees(50), b = Degrees(c.b);
        const Real cb = D * std::cos(b), c50 = std::cos(Degrees(50)), s50 = std::sin(Degrees(50));
        const Vector3 r(R * std::cos(t), R * std::sin(t), 0), v(-3.67L * std::sin(t), 3.67L * std::cos(t), 0);
        const Vector3 sun(cb * c50, cb * s50, D * std::sin(b));
        const Vector3 toSun(cb * c50 - R * std::cos(t), cb * s50 - R * std::sin(t), D * std::sin(b));
        const Real n = Norm(toSun);
        const Vector3 eD = (1.0L / n) * toSun;
        // e_D x r with r = R (cos t, sin t, 0).
        const Vector3 y(-eD(3) * R * std::sin(t), eD(3) * R * std::cos(t),
                        R * (eD(1) * std::sin(t) - eD(2) * std::cos(t)));
        const Vector3 eY = (1.0L / Norm(y)) * y;
        const Vector3 eB(eD(2) * eY(3) - eD(3) * eY(2), eD(3) * eY(1) - eD(1) * eY(3), eD(1) * eY(2) - eD(2) * eY(1));
        Real values[9] = {};
        values[c.k] = 3e-12L;
        const ExtendedEmpiricalCoefficients e{values[0], values[1], values[2], values[3], values[4],
                                              values[5], values[6], values[7], values[8]};
        const Real scale = (AstronomicalUnit / n) * (AstronomicalUnit / n) * 3e-12L;
        const Vector3 expected = (scale * c.dFactor) * eD + (scale * c.yFactor) * eY + (scale * c.bFactor) * eB;
        const Vector3 got = ExtendedEmpiricalRadiationAcceleration(r, v, sun, e);
        for (int i = 1; i <= 3; ++i) EXPECT_VVD(got(i), expected(i), 1e-25L, c.why);
        EXPECT_VVD(std::remainder(SunRelativeArgumentOfLatitude(r, v, sun) - du, TwoPi), 0.0L, 1e-15L, c.why);
    }
}

TEST(ExtendedEmpiricalRadiation, ConstantTermsAreThoseOfTheFiveParameterModel) {
    // D0, Y0, B0 act alike in both models; the periodic terms differ (in du
    // here, in u there), so they are left 0.
    const State s = CircularOrbit(26560, 3.87L, Degrees(70), Degrees(55), Degrees(140));
    const ExtendedEmpiricalCoefficients e{-1.1e-10L, 0, 0, 0, 0, 4e-13L, -7e-13L, 0, 0};
    const EmpiricalCoefficients c{-1.1e-10L, 4e-13L, -7e-13L, 0, 0};
    const Vector3 a = ExtendedEmpiricalRadiationAcceleration(s.r, s.v, kSun, e);
    const Vector3 b = EmpiricalRadiationAcceleration(s.r, s.v, kSun, c);
    for (int i = 1; i <= 3; ++i) EXPECT_VVD(a(i), b(i), 1e-25L, "constant terms");
}
