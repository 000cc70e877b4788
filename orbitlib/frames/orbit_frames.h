// The terrestrial state of a celestial one (position and velocity in the
// rotating frame), and a difference vector split into the radial,
// along-track and cross-track directions of an orbit.
#pragma once

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/celestial_terrestrial.h"

namespace orbitlib {

// The step of the difference of the rotation in CrsToTrsState, days:
// 2^-12 day (21 s), a binary fraction, so that utc +- h and utc +- 2h are
// exact for every epoch of the model's dates and the differences divide by the
// true steps.  Shorter steps gain nothing: the rotation carries rounding of
// a few 1e-15 of the position, which a difference divides by the step.
inline constexpr Real RotationRateStep = 1.0L / 4096.0L;

// CrsToTrsState
// -------------
// A CRS state in the terrestrial frame, velocity included:
//   r_TRS = M(utc) r,   v_TRS = M(utc) v + M'(utc) r,
// with M = W R3(GAST) PN of CrsToTrsMatrixWithPole and its rate M' the
// five-point difference
//   (8 (M(utc+h) - M(utc-h)) - (M(utc+2h) - M(utc-2h))) / 12h,
// h = RotationRateStep, so that the rates of the Earth's rotation, the
// precession and the nutation all enter.  UT1 - UTC runs at the given rate
// over the difference (dut + ut1Rate t): a length of day 1 ms above 86400 s
// (ut1Rate -1.16e-8) slows the rotation by 1.2e-8 of itself, 0.02 mm/s at a
// GNSS satellite.  The pole coordinates are held at the given values: their
// rate, a few milliarcseconds a day, would move the velocity by some
// 0.003 mm/s.  The velocity is good to about 1e-11 km/s (0.01 mm/s) at a
// GNSS orbit: the truncation of the difference (omega^5 h^4 |r| / 30) and
// the rounding of the rotation over 12 h, each a few 1e-12 km/s.
//
// Given:
//   utc       Mjd      epoch, UTC
//   xp, yp    Real     pole coordinates (radians)
//   dut       Real     UT1 - UTC (s)
//   crs       position (km) and velocity (km/s), CRS
//   ut1Rate   Real     d(UT1 - UTC)/dt (s per s; 0: UT1 - UTC held)
// Returned:
//   position (km) and velocity (km/s), TRS; the position is CrsToTrs of the
//   CRS position, bit for bit
PositionVelocity CrsToTrsState(Mjd utc, Real xp, Real yp, Real dut, const PositionVelocity& crs,
                               Real ut1Rate = 0.0L);

// The time-only part of CrsToTrsState: M(utc) and its rate M'(utc) (per
// second) at the epoch utc (UTC), with xp, yp (radians) and dut (UT1 - UTC,
// s) as for CrsToTrsState, formed once per epoch (for instance ahead, on
// other threads) and applied to any state at that epoch with the same bits.
struct TerrestrialRotationRate {
    Matrix3 rotation;  // M(utc), CRS -> TRS
    Matrix3 rate;      // M'(utc), per second
};
TerrestrialRotationRate RotationAndRate(Mjd utc, Real xp, Real yp, Real dut, Real ut1Rate = 0.0L);
// r_TRS = M r, v_TRS = M v + M' r: CrsToTrsState, bit for bit.
PositionVelocity CrsToTrsState(const TerrestrialRotationRate& m, const PositionVelocity& crs);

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
