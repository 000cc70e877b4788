// Elements to state and back: round trips, the behaviour at the element
// epoch, the ranges of the returned angles, and states at the turning
// points of the orbit.
#include "orbitlib/core/constants.h"
#include "orbitlib/elements/state_vectors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orbitlib/elements/intermediate_orbit.h"
#include "tests/elements/orbit_cases.h"
#include "tests/support/check.h"

namespace {

using orbitlib::ElementSet;
using orbitlib::ElementsToState;
using orbitlib::IntermediateOrbit;
using orbitlib::Mjd;
using orbitlib::Norm;
using orbitlib::PositionVelocity;
using orbitlib::Real;
using orbitlib::StateToElements;
using orbittest::AngleDifference;
using orbittest::OrbitCase;
using orbittest::RoundTripCases;

IntermediateOrbit OrbitOf(const ElementSet& el) {
    IntermediateOrbit o;
    orbitlib::InitFromElements(el.inclination, el.eccentricity, el.meanMotion, o);
    return o;
}

TEST(ElementsToState, AtTheEpochTheRateTermHasNoEffect) {
    ElementSet el = RoundTripCases[0].elements;
    const PositionVelocity a = ElementsToState(el, el.epoch);
    el.meanMotionRate = 1e-3L;
    const PositionVelocity b = ElementsToState(el, el.epoch);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.velocity, b.velocity);
    // One day later the rate term moves the mean anomaly by pi 1e-3 rad.
    const PositionVelocity c = ElementsToState(el, el.epoch + 1.0L);
    el.meanMotionRate = 0.0L;
    const PositionVelocity d = ElementsToState(el, el.epoch + 1.0L);
    EXPECT_GT(Norm(c.position - d.position), 50.0L) << "3.1e-3 rad on 26560 km is 83 km";
}

TEST(ElementsToState, TheAngleRatesCarryTheOrbit) {
    // A whole number of anomalistic periods later the mean anomaly is back,
    // the perigee and the node have moved by their rates: rebuild that state
    // from elements with the moved angles at the later epoch.
    const ElementSet el = RoundTripCases[3].elements;
    const IntermediateOrbit o = OrbitOf(el);
    const Real periods = 3.0L;
    const Real seconds = periods * orbitlib::TwoPi / o.MDot;
    const PositionVelocity later = ElementsToState(el, el.epoch + seconds / 86400.0L);
    ElementSet moved = el;
    moved.epoch = el.epoch + seconds / 86400.0L;
    moved.perigee = el.perigee + o.omegaDot * seconds / orbittest::Degree;
    moved.node = el.node + o.OmegaDot * seconds / orbittest::Degree;
    const PositionVelocity direct = ElementsToState(moved, moved.epoch);
    // The elements' degree factor and the full-precision 2 pi differ in the
    // 17th digit: micrometres.
    EXPECT_VVD(Norm(later.position - direct.position), 0.0L, 1e-8L, "km");
    EXPECT_VVD(Norm(later.velocity - direct.velocity), 0.0L, 1e-11L, "km/s");
}

TEST(ElementsToState, ContinuousAtZeroEccentricityAndZeroMeanAnomaly) {
    // With e = 0, or sin M = 0 at the epoch, the first pass leaves E at M;
    // the passes must still go on to bring in the short terms of u (about
    // 1e-4 rad in a low orbit, a kilometre).
    struct Pair {
        const char* name;
        ElementSet exact, near;
    };
    const ElementSet low = RoundTripCases[4].elements;
    ElementSet circular = low;
    circular.eccentricity = 0.0L;
    ElementSet nearCircular = low;
    nearCircular.eccentricity = 1e-12L;
    ElementSet atPerigee = low;
    atPerigee.meanAnomaly = 0.0L;
    ElementSet nearPerigee = low;
    nearPerigee.meanAnomaly = 1e-12L;
    ElementSet atApogee = low;
    atApogee.meanAnomaly = 180.0L;
    ElementSet nearApogee = low;
    nearApogee.meanAnomaly = 180.0L + 1e-12L;
    const Pair pairs[] = {
        {"e = 0", circular, nearCircular},
        {"M = 0", atPerigee, nearPerigee},
        {"M = 180", atApogee, nearApogee},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        const PositionVelocity a = ElementsToState(p.exact, p.exact.epoch);
        const PositionVelocity b = ElementsToState(p.near, p.near.epoch);
        // 1e-12 in e moves the satellite by a' 1e-12 = 7 micrometres, 1e-12
        // degree in M by far less; the short terms of u left out would make
        // a kilometre.
        EXPECT_VVD(Norm(a.position - b.position), 0.0L, 1e-7L, "km");
        EXPECT_VVD(Norm(a.velocity - b.velocity), 0.0L, 1e-10L, "km/s");
    }
}

TEST(StateToElements, EpochRateAndRangesOfTheAngles) {
    for (const OrbitCase& k : RoundTripCases) {
        SCOPED_TRACE(k.name);
        for (int step = 0; step < 24; ++step) {
            const Mjd t = k.elements.epoch + step * 0.0437L;
            const PositionVelocity s = ElementsToState(k.elements, t);
            const ElementSet b = StateToElements(t, s.position, s.velocity);
            EXPECT_EQ(b.epoch, t);
            EXPECT_EQ(b.meanMotionRate, 0.0L);
            for (const Real angle : {b.perigee, b.node, b.meanAnomaly}) {
                EXPECT_GE(angle, 0.0L);
                EXPECT_LE(angle, 360.0L);
            }
            EXPECT_GT(b.inclination, 0.0L);
            EXPECT_LT(b.inclination, 180.0L);
        }
    }
}

TEST(StateToElements, RoundTripAtTheElementEpoch) {
    for (const OrbitCase& k : RoundTripCases) {
        SCOPED_TRACE(k.name);
        const ElementSet& el = k.elements;
        const IntermediateOrbit o = OrbitOf(el);
        const PositionVelocity s = ElementsToState(el, el.epoch);
        const ElementSet b = StateToElements(el.epoch, s.position, s.velocity);

        // Angles: about 1e-7 degree for medium-Earth orbits and 1e-5 degree
        // for low ones.  Perigee and mean anomaly are each ill-conditioned
        // by 1/e in near-circular orbits; their sum, the node and the
        // inclination are not.  So bound e * (change of omega or M), the
        // displacement of the perigee, and the sum directly.
        const Real angle = k.low ? 1e-5L : 1e-7L;
        EXPECT_VVD(AngleDifference(b.inclination, el.inclination), 0.0L, angle, "i");
        EXPECT_VVD(AngleDifference(b.node, el.node), 0.0L, angle, "Omega");
        EXPECT_VVD(AngleDifference(b.perigee + b.meanAnomaly, el.perigee + el.meanAnomaly), 0.0L, angle,
                   "omega + M");
        const Real perigeeShift = k.low ? 1e-6L : 1e-8L;  // degrees times e
        EXPECT_VVD(el.eccentricity * AngleDifference(b.perigee, el.perigee), 0.0L, perigeeShift, "e omega");
        EXPECT_VVD(el.eccentricity * AngleDifference(b.meanAnomaly, el.meanAnomaly), 0.0L, perigeeShift,
                   "e M");
        EXPECT_VVD(b.eccentricity, el.eccentricity, k.low ? 1e-8L : 1e-9L, "e");

        // The returned n is the mean motion of the energy that the elements
        // were built from: it comes back to the energy of the analytic state,
        // which follows the orbit's to a relative 1.1e-10 (medium-Earth) and
        // 6e-9 (low); the k_M of the mean-anomaly rate (1e-9 and 1e-7) must
        // not appear.
        const Real dn = b.meanMotion / el.meanMotion - 1.0L;
        EXPECT_VVD(dn, 0.0L, k.low ? 1e-8L : 3e-10L, "n comes back");
        if (std::fabs(o.k_M) > 3.0L * (k.low ? 1e-8L : 3e-10L)) {
            EXPECT_GT(std::fabs(dn - o.k_M), 2.0L * (k.low ? 1e-8L : 3e-10L)) << "n must not carry k_M";
        }

        // The state rebuilt from the returned elements comes back to well
        // below a millimetre (measured: 3e-11 km medium-Earth, 3e-8 km low).
        const PositionVelocity r = ElementsToState(b, b.epoch);
        EXPECT_LT(Norm(r.position - s.position), k.low ? 1e-6L : 1e-8L) << "km";
        EXPECT_LT(Norm(r.velocity - s.velocity), k.low ? 5e-7L : 1e-9L) << "km/s";
    }
}

TEST(StateToElements, StatesAtPerigeeApogeeAndTheLatitudeLimits) {
    // omega = 270 or 90 and M = 0 or 180 put the state at an apsis and at
    // a limit of eta at once, where rounding may put (1 - rho/a')/e or the
    // cosine of u a little beyond 1.  The elements must come back finite and
    // rebuild the state as in any other place.
    constexpr Real perigees[] = {270.0L, 90.0L};
    constexpr Real anomalies[] = {0.0L, 180.0L};
    constexpr Real nudges[] = {0.0L, 1e-9L, -1e-9L};
    for (const OrbitCase& k : RoundTripCases) {
        SCOPED_TRACE(k.name);
        for (const Real w : perigees)
            for (const Real m : anomalies)
                for (const Real nudge : nudges) {
                    ElementSet el = k.elements;
                    el.perigee = w + nudge;
                    el.meanAnomaly = m - nudge;
                    const IntermediateOrbit o = OrbitOf(el);
                    const PositionVelocity s = ElementsToState(el, el.epoch);
                    const ElementSet b = StateToElements(el.epoch, s.position, s.velocity);
                    const PositionVelocity r = ElementsToState(b, b.epoch);
                    const Real shift = 2.0L / 3.0L * std::fabs(o.k_M) * o.aPrime;
                    EXPECT_VVD(Norm(r.position - s.position), 0.0L, 1.25L * shift + 1e-6L, "km");
                }
    }
}

TEST(StateToElements, TrueAnomalyOnTheRevolutionOfTheEccentricAnomaly) {
    // With e = 0.075 the eccentric anomaly lies just past 270 degrees
    // (cos E > 0) while the true anomaly is still short of it (cos v < 0)
    // for mean anomalies of about 274 to 278 degrees; there the two angles
    // come out of the quadrant arc tangent a turn apart.  The difference
    // v - M must stay the small periodic one: a whole turn in it would move
    // omega by 2 pi k_omega and the node by 2 pi k_Omega, kilometres here.
    ElementSet el = RoundTripCases[3].elements;
    const IntermediateOrbit o = OrbitOf(el);
    for (Real m = 272.0L; m <= 280.0L; m += 0.5L) {
        el.meanAnomaly = m;
        const PositionVelocity s = ElementsToState(el, el.epoch);
        const ElementSet b = StateToElements(el.epoch, s.position, s.velocity);
        EXPECT_VVD(AngleDifference(b.perigee, el.perigee), 0.0L, 1e-6L, "omega");
        EXPECT_VVD(AngleDifference(b.node, el.node), 0.0L, 1e-6L, "Omega");
        const PositionVelocity r = ElementsToState(b, b.epoch);
        const Real shift = 2.0L / 3.0L * std::fabs(o.k_M) * o.aPrime;
        EXPECT_VVD(Norm(r.position - s.position), 0.0L, 1.25L * shift + 1e-6L, "km");
    }
}

TEST(StateToElements, NearCircularOrbitsWork) {
    // e = 1e-4: valid, at any place of the orbit, apsides included.
    for (const OrbitCase& k : RoundTripCases) {
        SCOPED_TRACE(k.name);
        ElementSet el = k.elements;
        el.eccentricity = 1e-4L;
        const IntermediateOrbit o = OrbitOf(el);
        for (Real m = 0.0L; m < 360.0L; m += 22.5L) {
            el.meanAnomaly = m;
            const PositionVelocity s = ElementsToState(el, el.epoch);
            const ElementSet b = StateToElements(el.epoch, s.position, s.velocity);
            EXPECT_VVD(b.eccentricity, 1e-4L, k.low ? 1e-8L : 1e-9L, "e");
            const PositionVelocity r = ElementsToState(b, b.epoch);
            const Real shift = 2.0L / 3.0L * std::fabs(o.k_M) * o.aPrime;
            EXPECT_VVD(Norm(r.position - s.position), 0.0L, 1.25L * shift + 1e-6L, "km");
        }
    }
}

}  // namespace
