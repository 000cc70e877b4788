// Solar radiation pressure as a reduced empirical model of five parameters
// in the Sun-oriented frame of the satellite, the model used for navigation
// satellites whose attitude keeps one axis on the Sun.  Positions in km,
// velocities in km/s, accelerations in km/s^2, all geocentric in the frame
// of integration (mean equator and equinox of J2000, "CRS").  The functions
// depend on the state and the Sun only; the moment enters through the Sun
// position the caller passes (light time and ephemeris are the caller's).
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// The five parameters of the model, km/s^2 at one astronomical unit from
// the Sun: a constant term along each axis of the Sun-oriented frame (D0,
// Y0, B0) and a once-per-revolution term along e_B (Bc, Bs) in the
// argument of latitude u.
struct EmpiricalCoefficients {
    Real d0 = 0.0L;  // along e_D, km/s^2
    Real y0 = 0.0L;  // along e_Y, km/s^2
    Real b0 = 0.0L;  // along e_B, km/s^2
    Real bc = 0.0L;  // cos u along e_B, km/s^2
    Real bs = 0.0L;  // sin u along e_B, km/s^2

    friend constexpr bool operator==(const EmpiricalCoefficients&, const EmpiricalCoefficients&) = default;
};

// The Sun-oriented frame of the satellite at one moment: three orthonormal
// unit vectors in the CRS forming a right-handed triad (e_D x e_Y = e_B),
// and the argument of latitude of the satellite.
struct SunOrientedFrame {
    Vector3 d;  // e_D: unit vector from the satellite to the Sun
    Vector3 y;  // e_Y = unit(e_D x r): normal to the plane of Sun, Earth and satellite
    Vector3 b;  // e_B = e_D x e_Y
    Real argumentOfLatitude = 0.0L;  // u, rad, in (-pi, pi]
};

// SunFrame
// --------
// The Sun-oriented frame e_D, e_Y, e_B and the argument of latitude u.
// u is the angle in the orbital plane (normal h = r x v) from the ascending
// node on the CRS equator (direction z x h) to the position, counted in the
// sense of the motion.
//
// Given:
//   position  satellite, km, geocentric CRS
//   velocity  satellite, km/s, geocentric CRS
//   sun       the Sun, km, geocentric CRS
// Returned:
//   the frame (unit vectors in the CRS) and u in rad
//
// Degenerate geometries, chosen so that the result stays defined:
// - satellite exactly on the Sun line (r parallel to e_D): e_Y is
//   unit(e_D x v), the limit of unit(e_D x r) just after the crossing
//   (e_Y turns over at the crossing); if v is parallel to e_D as well,
//   e_Y is unit(e_D x z) (or unit(e_D x x) when e_D is along z);
// - equatorial orbit (h along z): the node is taken on the x axis, so u
//   is counted from x in the sense of the motion.
SunOrientedFrame SunFrame(const Vector3& position, const Vector3& velocity, const Vector3& sun);

// EmpiricalRadiationAcceleration
// ------------------------------
// The radiation-pressure acceleration of the reduced empirical model
//   a = (AU/d)^2 [D0 e_D + Y0 e_Y + (B0 + Bc cos u + Bs sin u) e_B],
// d the Sun-satellite distance in km, AU = AstronomicalUnit, the frame and
// u from SunFrame.  No shadow: the caller scales the result by the visible
// fraction of the Sun (SunlitFraction of forces/earth_shadow.h).
//
// Given:
//   position, velocity, sun  as SunFrame (km, km/s, geocentric CRS)
//   c                        the five parameters, km/s^2 at 1 AU
// Returned:
//   the acceleration, km/s^2, CRS (all zero when every parameter is 0)
Vector3 EmpiricalRadiationAcceleration(const Vector3& position, const Vector3& velocity,
                                       const Vector3& sun, const EmpiricalCoefficients& c);

// ---------------------------------------------------------------------------
// The extended empirical model of nine parameters ("ECOM2" of Arnold et al.
// 2015, CODE's new solar radiation pressure model for GNSS orbit
// determination, J Geod 89:775-791, eqs. 1-3 with n_D = 2, n_B = 1), in the
// same Sun-oriented frame e_D, e_Y, e_B as above (e_D from the satellite to
// the Sun, e_Y = unit(e_D x r), e_B = e_D x e_Y; the paper's
// e_Y = -(r x e_D)/|r x e_D| is the same vector):
//   a = (AU/d)^2 [D(du) e_D + Y(du) e_Y + B(du) e_B],
//   D = D0 + D2c cos 2du + D2s sin 2du + D4c cos 4du + D4s sin 4du,
//   Y = Y0,
//   B = B0 + B1c cos du + B1s sin du,
// every periodic term in du = u - u_sun, the argument of latitude of the
// satellite counted from the Sun's: the angle in the orbital plane, in the
// sense of the motion, from the projection of the geocentric Sun direction
// onto the plane to the satellite (du = 0 where the satellite is nearest
// the Sun, du = pi at orbit midnight, where the eclipses lie).  The signs
// are those of the frame's axes: D0 comes out negative (the pressure
// pushes away from the Sun).
struct ExtendedEmpiricalCoefficients {
    Real d0 = 0.0L;   // along e_D, km/s^2
    Real d2c = 0.0L;  // cos 2du along e_D, km/s^2
    Real d2s = 0.0L;  // sin 2du along e_D, km/s^2
    Real d4c = 0.0L;  // cos 4du along e_D, km/s^2
    Real d4s = 0.0L;  // sin 4du along e_D, km/s^2
    Real y0 = 0.0L;   // along e_Y, km/s^2
    Real b0 = 0.0L;   // along e_B, km/s^2
    Real b1c = 0.0L;  // cos du along e_B, km/s^2
    Real b1s = 0.0L;  // sin du along e_B, km/s^2

    friend constexpr bool operator==(const ExtendedEmpiricalCoefficients&,
                                     const ExtendedEmpiricalCoefficients&) = default;
};

// SunRelativeArgumentOfLatitude
// -----------------------------
// du = u - u_sun in rad, in (-pi, pi]: the angle from the projection of the
// geocentric Sun direction onto the orbital plane (normal h = r x v) to the
// position, counted in the sense of the motion.  When the Sun stands
// within rounding of the orbit normal (no projection), u itself (from
// SunFrame's node) is returned.
//
// Given:
//   position, velocity, sun  as SunFrame (km, km/s, geocentric CRS)
Real SunRelativeArgumentOfLatitude(const Vector3& position, const Vector3& velocity, const Vector3& sun);

// ExtendedEmpiricalRadiationAcceleration
// --------------------------------------
// The acceleration of the nine-parameter model above, km/s^2, CRS; no
// shadow (the caller scales it by SunlitFraction).
//
// Given:
//   position, velocity, sun  as SunFrame (km, km/s, geocentric CRS)
//   c                        the nine parameters, km/s^2 at 1 AU
Vector3 ExtendedEmpiricalRadiationAcceleration(const Vector3& position, const Vector3& velocity,
                                               const Vector3& sun, const ExtendedEmpiricalCoefficients& c);

}  // namespace orbitlib
