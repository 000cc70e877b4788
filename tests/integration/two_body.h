// Test right-hand sides and their closed-form solutions: constant
// acceleration, the Keplerian two-body problem, and a call counter.
#pragma once

#include <cmath>

#include "orbitlib/core/vectors.h"

namespace orbittest {

using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;

// The Earth's gravitational parameter and equatorial radius of the force
// model, km^3/s^2 and km; kept here so that the integrator's tests stand on
// their own.
inline constexpr Real TestEarthGM = 398600.4415L;
inline constexpr Real TestEarthRadius = 6378.1363L;

// a = g everywhere.
struct ConstantAcceleration {
    Vector3 g;
    void operator()(Mjd, const Vector3&, const Vector3&, Vector3& a) const { a = g; }
};

// a = -GM r / |r|^3.
struct TwoBody {
    void operator()(Mjd, const Vector3& r, const Vector3&, Vector3& a) const {
        const Real r2 = orbitlib::Dot(r, r);
        const Real factor = -TestEarthGM / (r2 * std::sqrt(r2));
        a = factor * r;
    }
};

// Counts the calls of the right-hand side it forwards to.
template <class Inner>
struct CountingRhs {
    Inner inner;
    long calls = 0;
    void operator()(Mjd t, const Vector3& x, const Vector3& v, Vector3& a) {
        ++calls;
        inner(t, x, v, a);
    }
};

// Position on a Keplerian ellipse in its own plane, perigee on +x and the
// motion towards +y, t seconds after the perigee passage: Kepler's equation
// E - e sin E = n t solved by Newton's method to the last bit.
inline Vector3 KeplerPosition(Real a, Real e, Real t) {
    const Real n = std::sqrt(TestEarthGM / (a * a * a));
    const Real m = n * t;
    Real eccentricAnomaly = m + e * std::sin(m);
    for (int i = 0; i < 60; ++i) {
        const Real step = (eccentricAnomaly - e * std::sin(eccentricAnomaly) - m) / (1.0L - e * std::cos(eccentricAnomaly));
        eccentricAnomaly -= step;
        if (std::fabs(step) < 1e-19L) break;
    }
    return Vector3(a * (std::cos(eccentricAnomaly) - e), a * std::sqrt(1.0L - e * e) * std::sin(eccentricAnomaly), 0.0L);
}

}  // namespace orbittest
