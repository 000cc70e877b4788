// Orbits outside the domain of the intermediate orbit are refused with
// OrbitDomainError, never turned into NaN or into elements that do not
// rebuild the state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "orbitlib/elements/intermediate_orbit.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/core/errors.h"
#include "tests/elements/orbit_cases.h"
#include "tests/support/check.h"

namespace {

using orbitlib::ElementSet;
using orbitlib::ElementsToState;
using orbitlib::IntermediateOrbit;
using orbitlib::Norm;
using orbitlib::OrbitDomainError;
using orbitlib::PositionVelocity;
using orbitlib::Real;
using orbitlib::StateToElements;
using orbitlib::Vector3;
using orbittest::RoundTripCases;

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// The message of the refusal, or "" when the call went through.
template <typename Call>
std::string Refusal(Call call) {
    try {
        call();
    } catch (const OrbitDomainError& e) {
        return e.what();
    }
    return "";
}

struct ElementsCase {
    const char* name;
    Real inclination, eccentricity, meanMotion;
    const char* says;  // a word the message must contain
};

TEST(Domain, ElementsOutsideTheDomainAreRefused) {
    const ElementsCase cases[] = {
        {"equatorial, i = 0", 0.0L, 0.001L, 2.0L, "inclination"},
        {"equatorial, i = 180 (sin i = 1.4e-16)", 180.0L, 0.001L, 2.0L, "inclination"},
        {"negative inclination", -10.0L, 0.001L, 2.0L, "inclination"},
        {"within 1e-8 degree of the equator", 1e-8L, 0.001L, 2.0L, "inclination"},
        {"parabolic, e = 1", 55.0L, 1.0L, 2.0L, "eccentricity"},
        {"negative eccentricity", 55.0L, -0.01L, 2.0L, "eccentricity"},
        {"no mean motion", 55.0L, 0.001L, 0.0L, "mean motion"},
        {"negative mean motion", 55.0L, 0.001L, -2.0L, "mean motion"},
        {"NaN inclination", NaN, 0.001L, 2.0L, "finite"},
        {"infinite mean motion", 55.0L, 0.001L, std::numeric_limits<Real>::infinity(), "finite"},
    };
    for (const ElementsCase& k : cases) {
        SCOPED_TRACE(k.name);
        IntermediateOrbit o;
        const std::string init = Refusal([&] { orbitlib::InitFromElements(k.inclination, k.eccentricity, k.meanMotion, o); });
        EXPECT_NE(init.find(k.says), std::string::npos) << init;
        ElementSet el = RoundTripCases[0].elements;
        el.inclination = k.inclination;
        el.eccentricity = k.eccentricity;
        el.meanMotion = k.meanMotion;
        EXPECT_NE(Refusal([&] { ElementsToState(el, el.epoch); }), "");
    }
    ElementSet el = RoundTripCases[0].elements;
    el.epoch = NaN;
    EXPECT_NE(Refusal([&] { ElementsToState(el, 58849.0L); }), "") << "NaN epoch";
    el = RoundTripCases[0].elements;
    EXPECT_NE(Refusal([&] { ElementsToState(el, NaN); }), "") << "NaN time";
}

TEST(Domain, ValidEdgesOfTheElementsWork) {
    // The element reader's smallest inclination (0.00025 degree), e = 0 and
    // e = 1e-4, a polar and a retrograde orbit: finite states.
    const ElementsCase cases[] = {
        {"inclination 0.00025 degree", 0.00025L, 0.001L, 1.00273L, ""},
        {"inclination 179.9997 degrees", 179.9997L, 0.001L, 2.0L, ""},
        {"circular", 55.0L, 0.0L, 2.0L, ""},
        {"near-circular", 55.0L, 1e-4L, 2.0L, ""},
        {"polar", 90.0L, 0.001L, 14.5L, ""},
        {"e = 0.5", 63.4L, 0.5L, 2.0L, ""},
    };
    for (const ElementsCase& k : cases) {
        SCOPED_TRACE(k.name);
        ElementSet el = RoundTripCases[0].elements;
        el.inclination = k.inclination;
        el.eccentricity = k.eccentricity;
        el.meanMotion = k.meanMotion;
        for (Real m = 0.0L; m < 360.0L; m += 45.0L) {
            el.meanAnomaly = m;
            const PositionVelocity s = ElementsToState(el, el.epoch + 0.3L);
            EXPECT_TRUE(std::isfinite(Norm(s.position)) && std::isfinite(Norm(s.velocity)));
        }
    }
}

struct StateCase {
    const char* name;
    Vector3 position, velocity;
    const char* says;
};

TEST(Domain, StatesOutsideTheDomainAreRefused) {
    const Real zc = orbitlib::CentreDistance * orbitlib::CentreShift;  // the plane of the two centres
    const StateCase cases[] = {
        {"hyperbolic", {7000.0L, 0.0L, 0.0L}, {0.0L, 12.0L, 0.0L}, "unbound"},
        {"escape speed", {7000.0L, 0.0L, 0.0L}, {0.0L, 0.0L, 10.7L}, "unbound"},
        {"radial, no angular momentum", {4000.0L, 0.0L, 5000.0L}, {1.0L, 0.0L, 1.25L}, "angular momentum"},
        {"in the plane of the centres", {7000.0L, 0.0L, zc}, {0.0L, 7.5L, 0.0L}, "near-equatorial"},
        {"retrograde in that plane", {7000.0L, 0.0L, zc}, {0.0L, -7.5L, 0.0L}, "near-equatorial"},
        {"on the focal disc", {100.0L, 0.0L, zc}, {0.0L, 7.5L, 0.0L}, "focal disc"},
        {"NaN position", {NaN, 0.0L, 0.0L}, {0.0L, 7.5L, 0.0L}, "finite"},
        {"NaN velocity", {7000.0L, 0.0L, 0.0L}, {0.0L, NaN, 0.0L}, "finite"},
    };
    for (const StateCase& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string message = Refusal([&] { StateToElements(58849.0L, k.position, k.velocity); });
        EXPECT_NE(message.find(k.says), std::string::npos) << message;
    }
}

TEST(Domain, NearEquatorialStatesAreRefusedWhereTheOrbitHasNoNode) {
    // A low orbit of 0.03 degree keeps eta between two positive limits (the
    // offset q1 of the latitude motion, 1e-3, exceeds sin i): it never
    // crosses the plane of the two centres.  Its analytic states are fine;
    // their conversion back is refused.  At 0.3 degree it crosses and works.
    ElementSet el = RoundTripCases[4].elements;
    el.inclination = 0.03L;
    IntermediateOrbit o;
    orbitlib::InitFromElements(el.inclination, el.eccentricity, el.meanMotion, o);
    ASSERT_GT(o.eta2, 0.0L) << "both limits of eta positive";
    for (Real m = 0.0L; m < 360.0L; m += 30.0L) {
        el.meanAnomaly = m;
        const PositionVelocity s = ElementsToState(el, el.epoch);
        const std::string message = Refusal([&] { StateToElements(el.epoch, s.position, s.velocity); });
        EXPECT_NE(message.find("near-equatorial"), std::string::npos) << message;
    }
    el.inclination = 0.3L;
    for (Real m = 0.0L; m < 360.0L; m += 30.0L) {
        el.meanAnomaly = m;
        const PositionVelocity s = ElementsToState(el, el.epoch);
        const ElementSet b = StateToElements(el.epoch, s.position, s.velocity);
        // The low-orbit round trip of an orbit this close to the equator:
        // k_M is 1.2e-6 here, 2/3 k_M a' = 5.6 m.
        EXPECT_LT(Norm(ElementsToState(b, b.epoch).position - s.position), 1e-2L);
    }
}

TEST(Domain, ExactlyCircularStatesAreTakenAtTheirPerigee) {
    // From e = 0 elements the integrals give 1 - psi of the order of the
    // rounding; where it comes out exactly 0 the eccentric anomaly
    // (1 - rho/a')/e is undefined and the state is taken as the perigee
    // (E = 0); elsewhere the orbit comes out with e of 1e-10..1e-9.  Either
    // way the elements rebuild the state, and refined they rebuild it to
    // the rounding.
    ElementSet el = RoundTripCases[1].elements;
    el.eccentricity = 0.0L;
    int circular = 0;
    for (int step = 0; step < 64; ++step) {
        const orbitlib::Mjd t = el.epoch + step * 0.01L;
        const PositionVelocity s = ElementsToState(el, t);
        const ElementSet b = StateToElements(t, s.position, s.velocity);
        EXPECT_LT(b.eccentricity, 1e-8L);
        EXPECT_LT(Norm(ElementsToState(b, b.epoch).position - s.position), 1e-4L) << "km";
        const ElementSet r = orbitlib::RefineElements(b, s.position, s.velocity);
        const PositionVelocity back = ElementsToState(r, r.epoch);
        EXPECT_LT(Norm(back.position - s.position), 1e-13L * Norm(s.position)) << "km";
        EXPECT_LT(Norm(back.velocity - s.velocity), 1e-13L * Norm(s.velocity)) << "km/s";
        if (b.eccentricity == 0.0L) {
            ++circular;
            EXPECT_LT(std::fabs(std::remainder(b.meanAnomaly, 360.0L)), 1e-3L) << "at the perigee, M near 0";
        }
    }
    EXPECT_GT(circular, 0) << "some of these states give e = 0 exactly";
    RecordProperty("exactly_circular_states", circular);
}

}  // namespace
