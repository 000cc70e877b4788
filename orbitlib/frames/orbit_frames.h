// The terrestrial state of a celestial one (position and velocity in the
// rotating frame), and a difference vector split into the radial,
// along-track and cross-track directions of an orbit.
#pragma once

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/celestial_terrestrial.h"

namespace orbitlib {

// Rate of the Earth's rotation in the sidereal time of the model, rad per
// second of UT1: 2 pi 1.002737909350795 / 86400.
inline constexpr Real EarthRotationRate = 7.29211585530658706e-05L;

// CrsToTrsState
// -------------
// A CRS state in the terrestrial frame, velocity included:
//   r_TRS = W R3(GAST) PN r,
//   v_TRS = W (R3(GAST) PN v - omega k x (R3(GAST) PN r)),
// with omega = EarthRotationRate about the axis k of the true pole and
// W = R2(-xp) R1(-yp) the polar motion.  The rates of PN, of the pole and of
// UT1 - UTC are neglected (below 1e-9 of the velocity).
//
// Given:
//   t         Mjd      epoch, UTC
//   xp, yp    Real     pole coordinates (radians)
//   dut       Real     UT1 - UTC (s)
//   crs       position (km) and velocity (km/s), CRS
// Returned:
//   position (km) and velocity (km/s), TRS; the position is CrsToTrs of the
//   CRS position, bit for bit
PositionVelocity CrsToTrsState(Mjd t, Real xp, Real yp, Real dut, const PositionVelocity& crs);

// RadialAlongCross
// ----------------
// The components of a difference vector along the orbit's radial unit
// vector R = r/|r|, cross-track unit vector C = (r x v)/|r x v| and
// along-track unit vector A = C x R (right-handed R, A, C; A is the
// direction of motion for a circular orbit).
//
// Given:
//   position    r, any unit, in the frame of difference
//   velocity    v, any unit, same frame (an inertial velocity: the CRS)
//   difference  d, any unit, same frame
// Returned:
//   (d.R, d.A, d.C), the unit of d
Vector3 RadialAlongCross(const Vector3& position, const Vector3& velocity, const Vector3& difference);

}  // namespace orbitlib
