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

// A point moving in a straight line in the CRS, in the TRS at t0 + k Step,
// with UT1 - UTC running at ut1Rate (s per s) from Dut at t0.
Vector3 TrsAt(Mjd t0, const PositionVelocity& crs, int k, Real ut1Rate) {
    const Real s = k * Step * orbitlib::SecondsPerDay;
    return orbitlib::CrsToTrs(t0 + k * Step, Xp, Yp, Dut + ut1Rate * s, crs.position + s * crs.velocity);
}

TEST(CrsToTrsState, VelocityIsTheRateOfTheTerrestrialPosition) {
    // A GNSS-like and a low orbit state; the rate of the rotation (Earth,
    // precession, nutation) enters both.  The oracle is a five-point
    // difference of the positions over +-42 s, whose error is some 1e-11
    // km/s here; leaving out the rate of the precession and nutation would
    // miss by 2e-7 km/s, a wrong rate of rotation by far more.  The rate of
    // UT1 - UTC enters as well: a length of day 1 ms above 86400 s (rate
    // -1.16e-8) moves a GNSS velocity by 2e-8 km/s, 400 times the
    // tolerance.
    struct Case {
        Mjd t;
        PositionVelocity crs;
        Real ut1Rate;
        const char* why;
    };
    const PositionVelocity gnss{{6331.766L, 28908.527L, 290.778L}, {-2.0073866L, 0.4100381L, 3.0452840L}};
    const PositionVelocity low{{-4000.0L, 5100.0L, 2500.0L}, {-5.1L, -4.0L, 3.2L}};
    const Case cases[] = {
        {58910.0L, gnss, 0.0L, "GNSS orbit, 2020"},
        {56233.3L, low, 0.0L, "low orbit, 2012"},
        {58910.0L, gnss, -1.16e-8L, "GNSS orbit, a day 1 ms long"},
        {56233.3L, low, 3.5e-8L, "low orbit, a day 3 ms short"},
    };
    for (const Case& c : cases) {
        const PositionVelocity trs = orbitlib::CrsToTrsState(c.t, Xp, Yp, Dut, c.crs, c.ut1Rate);
        const Real h = Step * orbitlib::SecondsPerDay;
        for (int k = 1; k <= 3; ++k) {
            const auto at = [&](int step) { return TrsAt(c.t, c.crs, step, c.ut1Rate)(k); };
            const Real difference = (8 * (at(1) - at(-1)) - (at(2) - at(-2))) / (12 * h);
            EXPECT_VVD(trs.velocity(k), difference, 5e-11L, c.why);
        }
        EXPECT_EQ(trs.position, orbitlib::CrsToTrs(c.t, Xp, Yp, Dut, c.crs.position)) << c.why;
        if (c.ut1Rate != 0.0L) {
            const PositionVelocity held = orbitlib::CrsToTrsState(c.t, Xp, Yp, Dut, c.crs);
            EXPECT_GT(orbitlib::Norm(trs.velocity - held.velocity), 1e-8L) << "the rate of UT1 is seen: " << c.why;
        }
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
