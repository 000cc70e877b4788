// Orbits shared by the element tests, and the motion in the potential of the
// two fixed centres written independently of the library: the potential
//   U = mu (rho - c sigma eta) / (rho^2 + c^2 eta^2)
// is the real part of mu (1 + i sigma) / r1 with
//   r1 = sqrt(x^2 + y^2 + (z - c sigma - i c)^2) = rho - i c eta,
// so its gradient is Re[-mu (1 + i sigma) (x, y, z - c sigma - i c) / r1^3].
#pragma once

#include <cmath>
#include <complex>
#include <string>

#include "orbitlib/elements/element_set.h"
#include "orbitlib/elements/intermediate_orbit.h"
#include "orbitlib/core/vectors.h"

namespace orbittest {

using orbitlib::ElementSet;
using orbitlib::Real;
using orbitlib::Vector3;

struct OrbitCase {
    const char* name;
    ElementSet elements;  // epoch, omega, Omega, i, e, M, n, ndot
    bool low;             // a low orbit (larger short-period terms)
};

// A 700 km orbit: a = 6378.137 + 700 km gives n = 14.579 rev/day.  The
// low orbit of 30 degrees has both sin i and cos i large, where the node
// and the eta-motion feel every coefficient.
inline constexpr OrbitCase RoundTripCases[] = {
    {"GPS-like, i 55, e 0.001", {58849.25L, 30.0L, 40.0L, 55.0L, 0.001L, 10.0L, 2.00563L, 0.0L}, false},
    {"Galileo-like, e 0.0002", {58849.25L, 30.0L, 120.0L, 56.0L, 0.0002L, 200.0L, 1.70475L, 0.0L}, false},
    {"Galileo-like, e 0.01", {58849.25L, 300.0L, 240.0L, 56.0L, 0.01L, 100.0L, 1.70475L, 0.0L}, false},
    {"QZSS-like, i 41, e 0.075", {58849.25L, 270.0L, 200.0L, 41.0L, 0.075L, 100.0L, 1.00273L, 0.0L}, false},
    {"low orbit 700 km, i 98", {58849.25L, 90.0L, 300.0L, 98.0L, 0.001L, 200.0L, 14.579L, 0.0L}, true},
    {"low orbit, i 30, e 0.02", {58849.25L, 60.0L, 10.0L, 30.0L, 0.02L, 40.0L, 14.0L, 0.0L}, true},
};
static_assert(sizeof RoundTripCases / sizeof RoundTripCases[0] == 6, "six orbits");

// Eccentric orbits, each starting a little before its perigee, where the
// anomalies take the most passes: Molniya-like (i 63.4, omega 270) at
// e = 0.5 and 0.74, a transfer orbit (perigee radius 6590 km), and a far
// orbit of e = 0.95 (a about 250000 km, perigee radius 12500 km), where the
// true anomaly runs more than 90 degrees ahead of the eccentric one after
// the perigee.
inline constexpr OrbitCase EccentricCases[] = {
    {"Molniya-like, e 0.5", {58849.25L, 270.0L, 40.0L, 63.4L, 0.5L, 350.0L, 2.00563L, 0.0L}, false},
    {"Molniya-like, e 0.74", {58849.25L, 270.0L, 40.0L, 63.4L, 0.74L, 350.0L, 2.00563L, 0.0L}, false},
    {"transfer orbit, i 7, e 0.73", {58849.25L, 180.0L, 40.0L, 7.0L, 0.73L, 350.0L, 2.27L, 0.0L}, false},
    {"far orbit, e 0.95", {58849.25L, 100.0L, 40.0L, 50.0L, 0.95L, 355.0L, 0.0694L, 0.0L}, false},
};
static_assert(sizeof EccentricCases / sizeof EccentricCases[0] == 4, "four orbits");

// The acceleration -grad(-U) = grad U of the two-centre potential, km/s^2.
inline Vector3 TwoCentreAcceleration(const Vector3& r) {
    using Complex = std::complex<Real>;
    const Real c = orbitlib::CentreDistance;
    const Real sigma = orbitlib::CentreShift;
    const Complex zc(r.z() - c * sigma, -c);
    const Complex r1 = std::sqrt(Complex(r.x() * r.x() + r.y() * r.y(), 0.0L) + zc * zc);
    const Complex f = -orbitlib::IntermediateOrbitGM * Complex(1.0L, sigma) / (r1 * r1 * r1);
    return {(f * r.x()).real(), (f * r.y()).real(), (f * zc).real()};
}

// The potential in its spheroidal form, for checking the gradient above.
inline Real TwoCentrePotential(const Vector3& r) {
    const Real c = orbitlib::CentreDistance;
    const Real sigma = orbitlib::CentreShift;
    const Real zp = r.z() - c * sigma;
    const Real R2 = r.x() * r.x() + r.y() * r.y() + zp * zp;
    const Real q = R2 - c * c;
    const Real rho2 = (q + std::sqrt(q * q + 4.0L * c * c * zp * zp)) / 2.0L;
    const Real rho = std::sqrt(rho2);
    const Real eta = zp / rho;
    return orbitlib::IntermediateOrbitGM * (rho - c * sigma * eta) / (rho2 + c * c * eta * eta);
}

// Classical fourth-order Runge-Kutta steps of r'' = grad U.
inline void IntegrateTwoCentre(Vector3& r, Vector3& v, Real step, long steps) {
    const Real h = step;
    for (long k = 0; k < steps; ++k) {
        const Vector3 k1r = v, k1v = TwoCentreAcceleration(r);
        const Vector3 k2r = v + (h / 2) * k1v, k2v = TwoCentreAcceleration(r + (h / 2) * k1r);
        const Vector3 k3r = v + (h / 2) * k2v, k3v = TwoCentreAcceleration(r + (h / 2) * k2r);
        const Vector3 k4r = v + h * k3v, k4v = TwoCentreAcceleration(r + h * k3r);
        r = r + (h / 6) * (k1r + 2.0L * k2r + 2.0L * k3r + k4r);
        v = v + (h / 6) * (k1v + 2.0L * k2v + 2.0L * k3v + k4v);
    }
}

// The three first integrals of a state, computed as the conversion to
// elements defines them: energy h = v^2 - 2U, the second integral c2 and the
// area integral c3.
struct FirstIntegrals {
    Real h, c2, c3;
};
inline FirstIntegrals IntegralsOf(const Vector3& r, const Vector3& v) {
    const Real c = orbitlib::CentreDistance;
    const Real sigma = orbitlib::CentreShift;
    const Real mu = orbitlib::IntermediateOrbitGM;
    const Real zp = r.z() - c * sigma;
    const Real R2 = r.x() * r.x() + r.y() * r.y() + zp * zp;
    const Real V2 = orbitlib::Dot(v, v);
    const Real D = r.x() * v.x() + r.y() * v.y() + zp * v.z();
    const Real q = R2 - c * c;
    const Real rho2 = (q + std::sqrt(q * q + 4.0L * c * c * zp * zp)) / 2.0L;
    const Real rho = std::sqrt(rho2);
    const Real eta = zp / rho;
    const Real W2 = 2.0L * mu / (rho2 + c * c * eta * eta);
    return {V2 - (rho - c * sigma * eta) * W2,
            D * D - R2 * V2 + c * c * v.z() * v.z() - (rho * c * c * eta * eta + c * sigma * eta * rho2) * W2,
            r.x() * v.y() - v.x() * r.y()};
}

inline constexpr Real Degree = 0.017453292519943295L;

// The difference of two angles in degrees brought into -180..180.
inline Real AngleDifference(Real a, Real b) {
    Real d = std::fmod(a - b, 360.0L);
    if (d > 180.0L) d -= 360.0L;
    if (d < -180.0L) d += 360.0L;
    return d;
}

}  // namespace orbittest
