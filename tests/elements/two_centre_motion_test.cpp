// ElementsToState follows the motion in the potential of the two fixed
// centres: a numerical integration of that potential, written here from its
// closed form, started from the analytic state at t0, must meet the analytic
// state later on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "orbitlib/elements/intermediate_orbit.h"
#include "orbitlib/elements/state_vectors.h"
#include "tests/elements/orbit_cases.h"
#include "tests/support/check.h"

namespace {

using orbitlib::ElementSet;
using orbitlib::ElementsToState;
using orbitlib::IntermediateOrbit;
using orbitlib::Dot;
using orbitlib::Norm;
using orbitlib::PositionVelocity;
using orbitlib::Real;
using orbitlib::Vector3;
using orbittest::OrbitCase;
using orbittest::RoundTripCases;

TEST(TwoCentrePotential, GradientMatchesTheSpheroidalForm) {
    // Central differences of U (error h^2 U''' / 6 with h = 1e-3 km: 1e-15
    // km/s^2) against the complex closed form of its gradient.
    const Vector3 points[] = {{7000.0L, 100.0L, 500.0L}, {-12000.0L, 20000.0L, -15000.0L}, {3.0L, -4.0L, 7100.0L}};
    for (const Vector3& p : points) {
        const Vector3 a = orbittest::TwoCentreAcceleration(p);
        const Real h = 1e-3L;
        for (int axis = 1; axis <= 3; ++axis) {
            Vector3 plus = p, minus = p;
            plus(axis) += h;
            minus(axis) -= h;
            const Real g = (orbittest::TwoCentrePotential(plus) - orbittest::TwoCentrePotential(minus)) / (2.0L * h);
            EXPECT_VVD(a(axis), g, 1e-13L, "dU/dx_k, km/s^2");
        }
    }
}

struct MotionCase {
    const OrbitCase* orbit;
    Real hours;
    Real step;  // s
    // Largest differences allowed along the arc, km: radial, along-track,
    // cross-track.
    Real radial, along, cross;
};


TEST(ElementsToState, FollowsTheMotionInThePotential) {
    // Medium-Earth orbits, 12 h: a few centimetres (measured: at most 3 mm
    // radial, 1.4 cm along-track, 2 mm cross-track).
    // Low orbits, 2.4 h: the series stop at the second order in
    // K = (c/a)^2 (8e-4 here), so terms of order K^3 n remain.  The analytic
    // state's energy follows the orbit's only to a relative 6e-9, and a
    // numerical orbit started from it drifts along the track by up to
    // 3 pi a dh/h per revolution, half a metre in 1.5 revolutions; the node
    // rate is good to about 3e-12 rad/s, and the planes part by some
    // 8 cm per revolution at 30 degrees (measured: 6 cm radial, 45 cm
    // along-track, 15 cm cross-track at most).  A coefficient of the second
    // order wrong by a few per cent would show as metres.
    const MotionCase cases[] = {
        {&RoundTripCases[0], 12.0L, 10.0L, 1e-5L, 5e-5L, 1e-5L},
        {&RoundTripCases[1], 12.0L, 10.0L, 1e-5L, 5e-5L, 1e-5L},
        {&RoundTripCases[2], 12.0L, 10.0L, 1e-5L, 5e-5L, 1e-5L},
        {&RoundTripCases[3], 12.0L, 10.0L, 1e-5L, 5e-5L, 1e-5L},
        {&RoundTripCases[4], 2.4L, 2.0L, 2e-4L, 1e-3L, 5e-4L},
        {&RoundTripCases[5], 2.4L, 2.0L, 2e-4L, 1e-3L, 5e-4L},
    };
    for (const MotionCase& k : cases) {
        SCOPED_TRACE(k.orbit->name);
        const ElementSet& el = k.orbit->elements;
        const PositionVelocity start = ElementsToState(el, el.epoch);
        constexpr int arcs = 24;
        const long steps = std::lround(k.hours * 3600.0L / k.step / arcs);
        Vector3 r = start.position, v = start.velocity;
        Vector3 check = start.position, checkVelocity = start.velocity;
        Real radial = 0.0L, along = 0.0L, cross = 0.0L, speed = 0.0L;
        for (int arc = 1; arc <= arcs; ++arc) {
            orbittest::IntegrateTwoCentre(r, v, k.step, steps);
            const PositionVelocity a = ElementsToState(el, el.epoch + arc * steps * k.step / 86400.0L);
            const Vector3 d = a.position - r;
            const Vector3 rHat = (1.0L / Norm(r)) * r;
            const Vector3 w = Cross(r, v);
            const Vector3 wHat = (1.0L / Norm(w)) * w;
            const Vector3 aHat = Cross(wHat, rHat);
            radial = std::fmax(radial, std::fabs(Dot(d, rHat)));
            along = std::fmax(along, std::fabs(Dot(d, aHat)));
            cross = std::fmax(cross, std::fabs(Dot(d, wHat)));
            speed = std::fmax(speed, Norm(a.velocity - v));
        }
        // The integration itself is good to micrometres: with half the step
        // it ends within a millimetre of the first.
        orbittest::IntegrateTwoCentre(check, checkVelocity, k.step / 2.0L, 2 * steps * arcs);
        ASSERT_LT(Norm(check - r), 1e-6L) << "integrator error, km";

        EXPECT_VVD(radial, 0.0L, k.radial, "radial, km");
        EXPECT_VVD(along, 0.0L, k.along, "along-track, km");
        EXPECT_VVD(cross, 0.0L, k.cross, "cross-track, km");
        // Velocity differences follow the position ones over the period.
        EXPECT_VVD(speed, 0.0L, 2e-3L * k.along, "km/s");
        RecordProperty(std::string("metres_") + std::to_string(&k - cases),
                       std::to_string(double(radial * 1e3)) + " " + std::to_string(double(along * 1e3)) + " " +
                           std::to_string(double(cross * 1e3)));
    }
}

TEST(ElementsToState, FollowsTheMotionOfEccentricOrbits) {
    // From a little before the perigee on, over two revolutions (four days
    // for the far orbit), the anomalies near each perigee take the most
    // passes: fixed-point passes stopped before they settle put the
    // satellite tens of kilometres along its orbit at e = 0.74 (and on the
    // far side of the Earth for the far orbit, whose true anomaly runs more
    // than 90 degrees ahead of the eccentric one).  Settled, the analytic
    // state follows the numerical motion to the order of the series
    // (measured: at most 0.22 m at e = 0.5, 0.16 m at e = 0.74, 0.7 m for the
    // transfer orbit, 4 cm for the far one).  The steps of 2 s (10 s far
    // out) resolve the perigee passages: halved, they move the numerical
    // orbit by 0.1 mm (9 mm for the far orbit).
    struct EccentricMotion {
        const OrbitCase* orbit;
        Real hours, step, bound;  // h, s, km
    };
    const EccentricMotion cases[] = {
        {&orbittest::EccentricCases[0], 24.0L, 2.0L, 1e-3L},
        {&orbittest::EccentricCases[1], 24.0L, 2.0L, 1e-3L},
        {&orbittest::EccentricCases[2], 21.0L, 2.0L, 3e-3L},
        {&orbittest::EccentricCases[3], 96.0L, 10.0L, 3e-4L},
    };
    for (const EccentricMotion& k : cases) {
        SCOPED_TRACE(k.orbit->name);
        const ElementSet& el = k.orbit->elements;
        const PositionVelocity start = ElementsToState(el, el.epoch);
        constexpr int arcs = 96;
        const long steps = std::lround(k.hours * 3600.0L / k.step / arcs);
        Vector3 r = start.position, v = start.velocity;
        Real worst = 0.0L, speed = 0.0L;
        for (int arc = 1; arc <= arcs; ++arc) {
            orbittest::IntegrateTwoCentre(r, v, k.step, steps);
            const PositionVelocity a = ElementsToState(el, el.epoch + arc * steps * k.step / 86400.0L);
            worst = std::fmax(worst, Norm(a.position - r));
            speed = std::fmax(speed, Norm(a.velocity - v));
        }
        EXPECT_VVD(worst, 0.0L, k.bound, "km");
        EXPECT_VVD(speed, 0.0L, k.bound / 1000.0L, "km/s");
        RecordProperty(std::string("eccentric_metres_") + std::to_string(&k - cases), std::to_string(double(worst * 1e3)));
    }
}

TEST(ElementsToState, KeepsTheFirstIntegralsAlongTheOrbit) {
    // Along one revolution the analytic state keeps the area integral
    // exactly (its velocity is built from it), and the energy and the second
    // integral of the orbit to the order of the series: a relative 2e-10 in
    // medium-Earth orbits and 1e-8 in low ones (measured: 1.1e-10, 5.7e-9).
    for (const OrbitCase& k : RoundTripCases) {
        SCOPED_TRACE(k.name);
        const ElementSet& el = k.elements;
        IntermediateOrbit o;
        orbitlib::InitFromElements(el.inclination, el.eccentricity, el.meanMotion, o);
        const Real r = k.low ? 1e-8L : 2e-10L;
        for (int step = 0; step < 48; ++step) {
            const PositionVelocity s = ElementsToState(el, el.epoch + step / (48.0L * el.meanMotion));
            const orbittest::FirstIntegrals f = orbittest::IntegralsOf(s.position, s.velocity);
            EXPECT_VVD(f.c3, o.c3, 1e-15L * std::fabs(o.c3) + 1e-12L, "c3");
            EXPECT_VVD(f.h, o.h, r * std::fabs(o.h), "h");
            EXPECT_VVD(f.c2, o.c2, r * std::fabs(o.c2), "c2");
        }
    }
}

}  // namespace
