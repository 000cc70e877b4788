// The intermediate orbit of the generalized problem of two fixed centres: the
// exact solution of a potential that carries the Earth's central term and its
// second and third zonal harmonics.  A record holds the orbit's three first
// integrals, the parameters of its motion in spheroidal coordinates and the
// coefficients of the short series that tie the mean anomaly and the two
// angular elements to the time.
//
// Spheroidal coordinates rho (km), eta (-1..1) and the longitude w:
//   x = sqrt((rho^2 + c^2)(1 - eta^2)) cos w,
//   y = sqrt((rho^2 + c^2)(1 - eta^2)) sin w,
//   z = rho eta + c sigma,
// and the potential of the problem U = mu (rho - c sigma eta) / (rho^2 + c^2 eta^2).
// On the orbit rho = a'(1 - e cos E) and eta oscillates between eta2 < 0 < eta1,
// close to -sin i and sin i.
//
// The record is a private working record of the elements unit: each
// conversion between elements and state vectors builds one and drops it.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Gravitational parameter of the Earth in the intermediate orbit, km^3/s^2.
inline constexpr long double IntermediateOrbitGM = 398600.448L;
// Equatorial radius, km; kept in the record, used by no formula.
inline constexpr long double IntermediateOrbitRadius = 6378.137L;
// Distance parameter of the two centres, km.
inline constexpr long double CentreDistance = 209.728850857L;
// Shift parameter of the two centres (dimensionless).
inline constexpr long double CentreShift = -0.0355889244242L;

// Fifty extended reals, in this order.
struct IntermediateOrbit {
    Real mu = 0.0L;        //  1 gravitational parameter, km^3/s^2
    Real R = 0.0L;         //  2 equatorial radius, km
    Real c = 0.0L;         //  3 distance parameter of the two centres, km
    Real sigma = 0.0L;     //  4 shift parameter of the two centres
    Real h = 0.0L;         //  5 energy integral v^2 - 2U (negative), km^2/s^2
    Real c2 = 0.0L;        //  6 second (Jacobi-type) integral, km^4/s^2
    Real c3 = 0.0L;        //  7 area integral x y' - y x' (sign of cos i), km^2/s
    Real aPrime = 0.0L;    //  8 semi-major axis of the rho-motion, km
    Real e = 0.0L;         //  9 eccentricity of the rho-motion
    Real sinI = 0.0L;      // 10 sine of the inclination
    Real cosI = 0.0L;      // 11 cosine of the inclination
    Real eta1 = 0.0L;      // 12 upper limit of eta
    Real eta2 = 0.0L;      // 13 lower limit of eta (negative)
    Real epsilon = 0.0L;   // 14 eccentricity of the relation between E and v
    Real q1 = 0.0L;        // 15 offset of eta in the eta-relation
    Real q2 = 0.0L;        // 16 factor of cos u in the eta-relation
    Real Lambda1 = 0.0L;   // 17 amplitude of the eta-velocity, km^2/s
    Real Lambda2 = 0.0L;   // 18 amplitude of the rho-velocity, km^2/s
    Real rho12 = 0.0L;     // 19 ratio of the frequencies of the eta- and rho-motions
    Real q3 = 0.0L;        // 20 offset in the longitude relation
    Real Omega_A = 0.0L;   // 21 secular node coefficient, first piece
    Real Omega_1 = 0.0L;   // 22 node coefficient of sin v
    Real Omega_2 = 0.0L;   // 23 node coefficient of sin 2v
    Real Omega_3 = 0.0L;   // 24 node coefficient of sin 3v
    Real Omega_4 = 0.0L;   // 25 node coefficient of sin 4v
    Real beta1 = 0.0L;     // 26 small parameter of the eta-motion
    Real beta2 = 0.0L;     // 27 small parameter of the rho-motion
    Real Omega_B = 0.0L;   // 28 secular node coefficient, second piece
    Real Omega_u1 = 0.0L;  // 29 node coefficient of sin u
    Real Omega_u2 = 0.0L;  // 30 node coefficient of sin 2u
    Real e_K = 0.0L;       // 31 coefficient of sin E in the anomaly equation, e a'/a0
    Real M_B = 0.0L;       // 32 mean-anomaly coefficient, secular piece
    Real M_1 = 0.0L;       // 33 mean-anomaly coefficient of sin v
    Real M_2 = 0.0L;       // 34 mean-anomaly coefficient of sin 2v
    Real M_A = 0.0L;       // 35 mean-anomaly coefficient, eta-part
    Real M_u1 = 0.0L;      // 36 mean-anomaly coefficient of sin u
    Real M_u2 = 0.0L;      // 37 mean-anomaly coefficient of sin 2u
    Real M_u3 = 0.0L;      // 38 mean-anomaly coefficient of sin 3u
    Real M_u4 = 0.0L;      // 39 mean-anomaly coefficient of sin 4u
    Real k_M = 0.0L;       // 40 coefficient of (v - M) in the anomaly equation
    Real n = 0.0L;         // 41 mean motion of the energy, sqrt(-h^3)/mu, rad/s
    Real MDot = 0.0L;      // 42 rate of the mean anomaly, rad/s
    Real omegaDot = 0.0L;  // 43 rate of the argument of perigee, rad/s
    Real OmegaDot = 0.0L;  // 44 rate of the node, rad/s
    Real k_omega = 0.0L;   // 45 coefficient of (v - M) in the latitude argument
    Real k_Omega = 0.0L;   // 46 coefficient of (v - M) in the node
    Real u2 = 0.0L;        // 47 latitude-argument coefficient of sin 2u
    Real u4 = 0.0L;        // 48 latitude-argument coefficient of sin 4u
    Real v2 = 0.0L;        // 49 latitude-argument coefficient of sin 2v
    Real v4 = 0.0L;        // 50 latitude-argument coefficient of sin 4v

    friend constexpr bool operator==(const IntermediateOrbit&, const IntermediateOrbit&) = default;
};
static_assert(sizeof(IntermediateOrbit) == 50 * sizeof(Real), "the record holds fifty reals");

// InitFromElements
// ----------------
// The intermediate orbit of three elements.  The energy follows from the
// mean motion, h = -(mu n)^(2/3); passes then find the semi-major axis a' of
// the rho-motion and the limits eta1, eta2 of the eta-motion, and the area
// and second integrals follow from them.  Four passes at least; their values
// stand when one more pass moves a' by at most 1e-16 of itself and eta1,
// eta2 by at most 1e-16 (plus their rounding near the equator), otherwise
// the passes go on, at most 60.  Ends with ComputeCoefficients, so every
// field of the record is filled.
//
// Given:
//   inclination    degrees, with sin i >= 1e-9 (strictly between 0 and 180
//                  degrees, not within 6e-8 degree of either)
//   eccentricity   0 <= e < 1
//   meanMotion     revolutions per day, > 0
// Returned:
//   orbit          all fifty fields; its previous content is discarded
// Throws OrbitDomainError for elements outside the domain above, when the
// passes do not settle (e near 1, where the series of the theory fail), or
// when the orbit cannot be formed (a non-finite field).
void InitFromElements(Real inclination, Real eccentricity, Real meanMotion,
                      IntermediateOrbit& orbit);

// InitFromConstants
// -----------------
// The parameters of the motion from the three first integrals: passes for
// a', the eccentricity and the limits of eta, then sin i, cos i, the mean
// motion of the energy and e_K.  Five passes at least; their values stand
// when one more pass moves a' by at most 1e-16 of itself and 1 - e^2 and
// 1 - eta1^2 by at most 1e-16, otherwise the passes go on, at most 2000
// (near the equator a pass shrinks the error only by about |q1| / sin i).
// The lower limit eta2 feeds nothing else and is not part of the test.  The
// caller then calls ComputeCoefficients.
//
// Given:
//   orbit   fields 1-7 (mu, R, c, sigma, h, c2, c3) set
// Returned:
//   orbit   fields 8-13 (a', e, sin i, cos i, eta1, eta2), n and e_K
// Throws OrbitDomainError for an unbound orbit (h >= 0), a degenerate one
// (c2 >= 0, no angular momentum), passes that do not settle, or a
// non-finite result.
void InitFromConstants(IntermediateOrbit& orbit);

// ComputeCoefficients
// -------------------
// The coefficients of the eta- and rho-relations, the velocity amplitudes,
// the short series of the node, the mean anomaly and the latitude argument,
// and the rates of the three angles.
//
// Given:
//   orbit   mu, c, sigma, c3 (its sign only), a', e, sin i and n set
// Returned:
//   orbit   fields 14-40 and 42-50
// Throws OrbitDomainError when a coefficient comes out non-finite (e >= 1 or
// a non-positive a').
void ComputeCoefficients(IntermediateOrbit& orbit);

}  // namespace orbitlib
