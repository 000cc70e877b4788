// The body model of the radiation pressure: one flat plate against the
// force written out per mechanism (absorption, specular and diffuse
// reflection, re-emission), the nominal attitude against axes built by
// hand, and a whole body in a geometry where only known surfaces are lit.
#include "orbitlib/forces/body_radiation.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "tests/support/check.h"

using namespace orbitlib;

namespace {

Real Degrees(Real deg) { return deg * Pi / 180; }

void ExpectVectorNear(const Vector3& a, const Vector3& b, Real tolerance, const char* why) {
    for (int k = 1; k <= 3; ++k) EXPECT_VVD(a(k), b(k), tolerance, why);
}

}  // namespace

TEST(BodyRadiation, FlatPlateAgainstTheForceOfEachMechanism) {
    // A plate of outward normal +x lit at the angle theta from the normal,
    // e = (cos theta, sin theta, 0) toward the Sun.  Per unit of k A cos
    // theta (the light the plate intercepts), the push is
    //   absorbed:  alpha along -e
    //   specular:  2 rho cos(theta) along -n (the mirrored photon)
    //   diffuse:   delta along -e, and 2/3 delta along -n (Lambert)
    //   re-emitted: 2/3 alpha along -n when the plate keeps no heat.
    struct Case {
        Real theta;  // degrees
        SurfaceOptics optics;
        const char* why;
    };
    const Case cases[] = {
        {0, {2.0L, 1.0L, 0.0L, 0.0L, false}, "black, square to the Sun"},
        {60, {2.0L, 1.0L, 0.0L, 0.0L, false}, "black, at 60 degrees"},
        {30, {1.5L, 0.0L, 1.0L, 0.0L, false}, "mirror: along the normal only"},
        {45, {1.0L, 0.0L, 0.0L, 1.0L, false}, "Lambertian reflector"},
        {20, {3.0L, 0.44L, 0.43L, 0.13L, true}, "mixed, re-emitting"},
        {80, {10.82L, 0.92L, 0.08L, 0.0L, false}, "grazing"},
    };
    const Real k = 6.5e-12L;  // km/s^2 per m^2
    const Vector3 n(1, 0, 0);
    for (const Case& c : cases) {
        const Real t = Degrees(c.theta), ct = std::cos(t);
        const Vector3 e(ct, std::sin(t), 0);
        const SurfaceOptics& o = c.optics;
        const Real scale = -k * o.area * ct;
        const Vector3 absorbed = (scale * o.absorbed) * e;
        const Vector3 specular = (scale * 2 * o.specular * ct) * n;
        const Vector3 diffuse = (scale * o.diffuse) * e + (scale * 2 * o.diffuse / 3) * n;
        const Vector3 emitted = o.reradiates ? (scale * 2 * o.absorbed / 3) * n : Vector3{};
        const Vector3 expected = absorbed + specular + diffuse + emitted;
        ExpectVectorNear(FlatPlateAcceleration(n, e, o, k), expected, 1e-15L * k * o.area, c.why);
    }
    // The mirror at 30 degrees pushes 2 k A cos^2 straight inward; the black
    // plate square to the Sun k A straight away from it.
    EXPECT_VVD(FlatPlateAcceleration(n, Vector3(std::cos(Degrees(30)), std::sin(Degrees(30)), 0),
                                     {1.5L, 0, 1, 0, false}, k)(1),
               -2 * k * 1.5L * 0.75L, 1e-27L, "mirror");
    EXPECT_VVD(FlatPlateAcceleration(n, n, {2, 1, 0, 0, false}, k)(1), -2 * k, 1e-27L, "black");
    // Lit from behind or edge-on: nothing.
    EXPECT_EQ(FlatPlateAcceleration(n, Vector3(-0.6L, 0.8L, 0), {1, 0.5L, 0.3L, 0.2L, true}, k), Vector3{});
    EXPECT_EQ(FlatPlateAcceleration(n, Vector3(0, 1, 0), {1, 0.5L, 0.3L, 0.2L, true}, k), Vector3{});
}

TEST(BodyRadiation, NominalAttitudeAgainstAxesBuiltByHand) {
    // The satellite on the x axis moving along y (orbit normal +z); the Sun
    // placed at a stated direction from the satellite, so that e_s is known
    // exactly.
    const Real radius = 29600.0L, speed = 3.67L;
    const Vector3 r(radius, 0, 0), v(0, speed, 0);
    const Real c = std::sqrt(0.5L);
    struct Case {
        const SatelliteBody* body;
        Vector3 toSun;           // e_s
        Vector3 x, y, z, wing;   // expected
        bool orbitNormal;
        const char* why;
    };
    const Case cases[] = {
        {&GalileoIovBody, Vector3(0, 1, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(-1, 0, 0), Vector3(0, 1, 0),
         false, "Sun ahead along the motion: +x ahead, +y to the south"},
        {&GalileoIovBody, Vector3(c, 0, c), Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(c, 0, c),
         false, "Sun up and north: +x to the north, the wings face it"},
        {&GalileoIovBody, Vector3(-c, 0, -c), Vector3(0, 0, -1), Vector3(0, -1, 0), Vector3(-1, 0, 0),
         Vector3(-c, 0, -c), false, "Sun behind the Earth and south"},
    };
    for (const Case& k : cases) {
        const Vector3 sun = r + AstronomicalUnit * k.toSun;
        const BodyAxes a = NominalAttitude(r, v, sun, *k.body);
        ExpectVectorNear(a.x, k.x, 1e-15L, k.why);
        ExpectVectorNear(a.y, k.y, 1e-15L, k.why);
        ExpectVectorNear(a.z, k.z, 1e-15L, k.why);
        ExpectVectorNear(a.wingNormal, k.wing, 1e-15L, k.why);
        EXPECT_EQ(a.orbitNormal, k.orbitNormal) << k.why;
        EXPECT_GE(Dot(a.x, k.toSun), 0.0L) << k.why;
    }

    // QZS-1: orbit normal below |beta| = 20 degrees, yaw steering above.
    // The Sun in the x-z plane at the geocentric elevation beta above the
    // orbital plane, 1 AU away.
    for (const Real beta : {Degrees(10), Degrees(-19), Degrees(25), Degrees(-40)}) {
        const Vector3 sun = AstronomicalUnit * Vector3(std::cos(beta), 0, std::sin(beta));
        const Vector3 e = (1 / Norm(sun - r)) * (sun - r);
        const BodyAxes a = NominalAttitude(r, v, sun, Qzs1Body);
        const bool normalMode = std::fabs(beta) < Degrees(20);
        EXPECT_EQ(a.orbitNormal, normalMode) << "beta " << beta;
        ExpectVectorNear(a.z, Vector3(-1, 0, 0), 1e-15L, "z toward the Earth");
        if (normalMode) {
            // y against the orbit normal, x along the motion, the wings
            // turned about y as far toward the Sun as they go.
            ExpectVectorNear(a.y, Vector3(0, 0, -1), 1e-15L, "orbit normal: y");
            ExpectVectorNear(a.x, Vector3(0, 1, 0), 1e-15L, "orbit normal: x");
            const Vector3 across = (1 / std::hypot(e(1), e(2))) * Vector3(e(1), e(2), 0);
            ExpectVectorNear(a.wingNormal, across, 1e-15L, "orbit normal: wings");
        } else {
            EXPECT_NEAR(static_cast<double>(Dot(a.y, e)), 0.0, 1e-15) << "yaw steering: y normal to the Sun";
            ExpectVectorNear(a.wingNormal, e, 1e-15L, "yaw steering: the wings face the Sun");
        }
    }

    // The Sun on the radial line: e_y falls back on the orbit normal.
    const BodyAxes radial = NominalAttitude(r, v, r + AstronomicalUnit * Vector3(1, 0, 0), GalileoIovBody);
    ExpectVectorNear(radial.y, Vector3(0, 0, -1), 1e-15L, "radial Sun: y");
    ExpectVectorNear(radial.x, Vector3(0, 1, 0), 1e-15L, "radial Sun: x");
}

TEST(BodyRadiation, GalileoBodyWithTheSunAheadLightsTheSunFaceAndTheWingsOnly) {
    // The Sun one astronomical unit ahead along the motion (the first case
    // above): e_s = +x, the Earth and the panel axis edge-on.  The push is
    // that of the +x face and of the wings, both square to the Sun, straight
    // away from it: per m^2, 1 - rho + 2 rho + 2 delta/3 (+ 2 alpha/3 for the
    // re-emitting face).
    const Vector3 r(29600.0L, 0, 0), v(0, 3.67L, 0);
    const Vector3 sun = r + AstronomicalUnit * Vector3(0, 1, 0);
    const Real k = 1367.0L / 299792458.0L / 700.0L / 1000.0L;
    const Real face = 1.32L * (1 - 0.43L + 2 * 0.43L + 2 * 0.13L / 3 + 2 * 0.44L / 3);
    const Real wings = 10.82L * (1 - 0.08L + 2 * 0.08L);
    const Vector3 a = BodyRadiationAcceleration(r, v, sun, GalileoIovBody);
    const Real expected = -k * (face + wings);
    EXPECT_VVD(a(2), expected, 1e-15L * std::fabs(expected), "along the Sun");
    EXPECT_VVD(a(1), 0, 1e-25L, "radial");
    EXPECT_VVD(a(3), 0, 1e-25L, "across");
    // About 1.0e-10 km/s^2: the size of D0 that the shared data give the
    // IOV satellites with the empirical model alone (1.09e-10).
    EXPECT_NEAR(static_cast<double>(-expected), 1.0e-10, 0.1e-10);
}
