// State to elements to state: StateToElements, refined by RefineElements,
// gives elements whose ElementsToState is the state again to the size of
// the rounding, over the whole range of orbits, while StateToElements alone
// inverts ElementsToState only to the order of the series of the theory
// (and near a latitude limit much worse).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/core/errors.h"
#include "tests/elements/orbit_cases.h"
#include "tests/support/check.h"

namespace {

using orbitlib::ElementSet;
using orbitlib::ElementsToState;
using orbitlib::Norm;
using orbitlib::PositionVelocity;
using orbitlib::Real;
using orbitlib::RefineElements;
using orbitlib::StateToElements;

// The larger of the position difference relative to |r| and the velocity
// difference relative to |v|.
Real RelativeDifference(const PositionVelocity& a, const PositionVelocity& b) {
    return std::fmax(Norm(a.position - b.position) / Norm(b.position),
                     Norm(a.velocity - b.velocity) / Norm(b.velocity));
}

struct RoundTripCase {
    const char* name;
    ElementSet elements;  // the mean anomaly is stepped over the orbit
};

// Mean anomalies around the orbit, with two close to the perigee, where the
// anomalies of an eccentric orbit take the most passes.
std::vector<Real> MeanAnomalies() {
    std::vector<Real> m = {2.0L, 358.0L};
    for (Real x = 0.0L; x < 360.0L; x += 15.0L) m.push_back(x);
    return m;
}

TEST(RoundTrip, StateToElementsToStateGivesTheStateBack) {
    // Molniya-like orbits (a' about 26560 km, i 63.4, omega 270) from
    // circular to e = 0.9, the far orbit of e = 0.95, a low orbit at 400 km
    // and a polar one at 700 km (omega 90: at M = 0 and 180 the state sits
    // at a latitude limit, where StateToElements alone misses the velocity
    // by about 1 m/s), medium-Earth and geostationary orbits, the latter at
    // i = 0.06 degree, and exactly circular.
    const RoundTripCase cases[] = {
        {"Molniya-like, e 0", {58849.25L, 270.0L, 40.0L, 63.4L, 0.0L, 0.0L, 2.00563L, 0.0L}},
        {"Molniya-like, e 0.1", {58849.25L, 270.0L, 40.0L, 63.4L, 0.1L, 0.0L, 2.00563L, 0.0L}},
        {"Molniya-like, e 0.5", {58849.25L, 270.0L, 40.0L, 63.4L, 0.5L, 0.0L, 2.00563L, 0.0L}},
        {"Molniya-like, e 0.74", {58849.25L, 270.0L, 40.0L, 63.4L, 0.74L, 0.0L, 2.00563L, 0.0L}},
        {"Molniya-like, e 0.9", {58849.25L, 270.0L, 40.0L, 63.4L, 0.9L, 0.0L, 2.00563L, 0.0L}},
        {"far orbit, e 0.95", {58849.25L, 100.0L, 40.0L, 50.0L, 0.95L, 0.0L, 0.0694L, 0.0L}},
        {"low orbit 400 km, i 51.6", {58849.25L, 90.0L, 300.0L, 51.6L, 0.001L, 0.0L, 15.5L, 0.0L}},
        {"low orbit 700 km, i 98", {58849.25L, 90.0L, 300.0L, 98.0L, 0.001L, 0.0L, 14.579L, 0.0L}},
        {"Galileo-like, e 0.0002", {58849.25L, 30.0L, 120.0L, 56.0L, 0.0002L, 0.0L, 1.70475L, 0.0L}},
        {"GPS-like, e 0.005", {58849.25L, 30.0L, 120.0L, 55.0L, 0.005L, 0.0L, 2.00563L, 0.0L}},
        {"geostationary, i 0.06", {58849.25L, 30.0L, 120.0L, 0.06L, 0.0002L, 0.0L, 1.00273L, 0.0L}},
        {"geostationary, i 0.06, e 0", {58849.25L, 30.0L, 120.0L, 0.06L, 0.0L, 0.0L, 1.00273L, 0.0L}},
    };
    for (const RoundTripCase& k : cases) {
        SCOPED_TRACE(k.name);
        Real analytic = 0.0L, refined = 0.0L;
        Real analyticMetres = 0.0L, analyticSpeed = 0.0L, metres = 0.0L, speed = 0.0L;
        for (const Real m : MeanAnomalies()) {
            ElementSet el = k.elements;
            el.meanAnomaly = m;
            const PositionVelocity s = ElementsToState(el, el.epoch);
            const ElementSet a = StateToElements(el.epoch, s.position, s.velocity);
            const ElementSet b = RefineElements(a, s.position, s.velocity);
            const PositionVelocity back = ElementsToState(b, b.epoch);
            const PositionVelocity first = ElementsToState(a, a.epoch);
            analytic = std::fmax(analytic, RelativeDifference(first, s));
            analyticMetres = std::fmax(analyticMetres, Norm(first.position - s.position) * 1e3L);
            analyticSpeed = std::fmax(analyticSpeed, Norm(first.velocity - s.velocity) * 1e3L);
            refined = std::fmax(refined, RelativeDifference(back, s));
            metres = std::fmax(metres, Norm(back.position - s.position) * 1e3L);
            speed = std::fmax(speed, Norm(back.velocity - s.velocity) * 1e3L);
            EXPECT_EQ(b.epoch, el.epoch);
            for (const Real angle : {b.perigee, b.node, b.meanAnomaly}) {
                EXPECT_GE(angle, 0.0L);
                EXPECT_LE(angle, 360.0L);
            }
        }
        // The rounding: the anomaly tolerance of ElementsToState (1e-15
        // rad) and the degree factor of the elements (2.8e-16 rad at 360
        // degrees), amplified by 1/(1 - e) near the perigee (measured at
        // most 3.3e-15, at e = 0.9).
        EXPECT_VVD(refined, 0.0L, 2e-14L, "refined: relative to |r| and |v|");
        std::printf("%-28s analytic inverse %8.2Le (%7.2Lg m, %7.2Lg m/s), refined %8.2Le (%7.2Lg m, %7.2Lg m/s)\n",
                    k.name, analytic, analyticMetres, analyticSpeed, refined, metres, speed);
        RecordProperty(std::string("relative_") + std::to_string(&k - cases),
                       std::to_string(double(analytic)) + " " + std::to_string(double(refined)));
    }
}

TEST(RoundTrip, ElementsThatRebuildTheStateComeBackUnchanged) {
    // The elements of a state from ElementsToState itself need no step.
    for (const orbittest::OrbitCase& k : orbittest::RoundTripCases) {
        SCOPED_TRACE(k.name);
        const PositionVelocity s = ElementsToState(k.elements, k.elements.epoch);
        EXPECT_EQ(RefineElements(k.elements, s.position, s.velocity), k.elements);
    }
}

TEST(RoundTrip, TheRefinementKeepsTheOrbit) {
    // The steps correct the elements by the order of the series, not to
    // another orbit through the same state: i, e and n stay within their
    // analytic values' reach, the node (times sin i) and the argument of
    // latitude omega + M likewise.
    for (const orbittest::OrbitCase& k : orbittest::RoundTripCases) {
        SCOPED_TRACE(k.name);
        for (const Real m : MeanAnomalies()) {
            ElementSet el = k.elements;
            el.meanAnomaly = m;
            const PositionVelocity s = ElementsToState(el, el.epoch);
            const ElementSet a = StateToElements(el.epoch, s.position, s.velocity);
            const ElementSet b = RefineElements(a, s.position, s.velocity);
            const Real angle = k.low ? 1e-4L : 1e-6L;  // degrees
            EXPECT_VVD(b.inclination, el.inclination, angle, "i");
            EXPECT_VVD(orbittest::AngleDifference(b.node, el.node), 0.0L, angle, "Omega");
            EXPECT_VVD(orbittest::AngleDifference(b.perigee + b.meanAnomaly, el.perigee + el.meanAnomaly), 0.0L, angle,
                       "omega + M");
            EXPECT_VVD(b.eccentricity, el.eccentricity, 1e-12L, "e");
            EXPECT_VVD(b.meanMotion / el.meanMotion, 1.0L, 1e-13L, "n");
        }
    }
}

}  // namespace
