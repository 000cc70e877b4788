// The terrestrial velocity against a finite difference of terrestrial
// positions along a moving point, and the radial, along-track and
// cross-track split against closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/orbit_frames.h"
#include "tests/support/check.h"

namespace {

using orbitlib::Mjd;
using orbitlib::PositionVelocity;
using orbitlib::Real;
using orbitlib::Vector3;

constexpr Real Xp = 0.053210L * orbitlib::ArcsecondToRadian;
constexpr Real Yp = 0.398875L * orbitlib::ArcsecondToRadian;
constexpr Real Dut = -0.2137421L;

// The step of the oracle, days: 2^-12 day (21 s), a binary fraction, so that
// the epochs t0 + k step are exact.
constexpr Real Step = 1.0L / 4096.0L;

// A point moving in a straight line in the CRS, in the TRS at t0 + k Step.
Vector3 TrsAt(Mjd t0, const PositionVelocity& crs, int k) {
    const Real s = k * Step * orbitlib::SecondsPerDay;
    return orbitlib::CrsToTrs(t0 + k * Step, Xp, Yp, Dut, crs.position + s * crs.velocity);
}

TEST(CrsToTrsState, VelocityIsTheRateOfTheTerrestrialPosition) {
    // A GNSS-like and a low orbit state; the rate of the rotation (Earth,
    // precession, nutation) enters both.  The oracle is a five-point
    // difference of the positions over +-42 s, whose error is some 1e-11
    // km/s here; leaving out the rate of the precession and nutation would
    // miss by 2e-7 km/s, a wrong rate of rotation by far more.
    struct Case {
        Mjd t;
        PositionVelocity crs;
        const char* why;
    };
    const Case cases[] = {
        {58910.0L, {{6331.766L, 28908.527L, 290.778L}, {-2.0073866L, 0.4100381L, 3.0452840L}}, "GNSS orbit, 2020"},
        {56233.3L, {{-4000.0L, 5100.0L, 2500.0L}, {-5.1L, -4.0L, 3.2L}}, "low orbit, 2012"},
    };
    for (const Case& c : cases) {
        const PositionVelocity trs = orbitlib::CrsToTrsState(c.t, Xp, Yp, Dut, c.crs);
        const Real h = Step * orbitlib::SecondsPerDay;
        for (int k = 1; k <= 3; ++k) {
            const Real difference = (8 * (TrsAt(c.t, c.crs, 1)(k) - TrsAt(c.t, c.crs, -1)(k)) -
                                     (TrsAt(c.t, c.crs, 2)(k) - TrsAt(c.t, c.crs, -2)(k))) /
                                    (12 * h);
            EXPECT_VVD(trs.velocity(k), difference, 5e-11L, c.why);
        }
        EXPECT_EQ(trs.position, orbitlib::CrsToTrs(c.t, Xp, Yp, Dut, c.crs.position)) << c.why;
    }
}

TEST(RadialAlongCross, ComponentsOfAnOrbitFrame) {
    // A circular orbit in the x-y plane at (7000, 0, 0) moving along +y: R is
    // x, A is y, C is z.  Then the same, with everything rotated: the
    // components do not change.  A velocity with a radial part does not tilt
    // A out of the orbit plane.
    const Vector3 r(7000.0L, 0.0L, 0.0L);
    const Vector3 v(0.0L, 7.5L, 0.0L);
    const Vector3 d(1.0L, 2.0L, 3.0L);
    const Vector3 rac = orbitlib::RadialAlongCross(r, v, d);
    for (int k = 1; k <= 3; ++k) EXPECT_VVD(rac(k), d(k), 1e-15L, "axes of the frame");

    const orbitlib::Matrix3 m = orbitlib::MatrixProduct(orbitlib::RotationMatrix(1, 0.97L),
                                                        orbitlib::RotationMatrix(3, -2.2L));
    const Vector3 turned = orbitlib::RadialAlongCross(orbitlib::MatrixTimesVector(m, r),
                                                      orbitlib::MatrixTimesVector(m, v),
                                                      orbitlib::MatrixTimesVector(m, d));
    for (int k = 1; k <= 3; ++k) EXPECT_VVD(turned(k), d(k), 1e-14L, "rotated frame");

    const Vector3 climbing = orbitlib::RadialAlongCross(r, Vector3(0.4L, 7.5L, 0.0L), d);
    for (int k = 1; k <= 3; ++k) EXPECT_VVD(climbing(k), d(k), 1e-14L, "radial velocity");
}

}  // namespace
