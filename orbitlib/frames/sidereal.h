// Greenwich sidereal time (IAU 1982) and the Earth-rotation matrix.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Gmst
// ----
// Greenwich mean sidereal time, IAU 1982.
//
// Given:
//   utc      Mjd    epoch, UTC
//   dut      Real   UT1 - UTC (s)
// Returned:
//   (value)  Real   GMST (radians), in [0, 2 pi)
//
// UT1 = UtcAsDays(utc) + dut/86400 (utc itself but on a day that ends with
// a leap second) is split into its date d (truncated toward zero) and
// the fraction f; GMST = theta0(Tu) + r(Tu) f 2 pi with theta0 the GMST at
// 0 h UT1 and r the ratio of sidereal to universal time, Tu the Julian
// centuries of UT1 from J2000.0 to the date d.  The turn count is truncated
// toward zero to 16 bits, and a negative remainder gets one turn added.
//
// Reference: Aoki, S. et al., 1982, Astron. Astrophys. 105, 359-361.
Real Gmst(Mjd utc, Real dut);

// Gast
// ----
// Greenwich apparent sidereal time.
//
// Given:
//   utc      Mjd    epoch, UTC
//   dut      Real   UT1 - UTC (s)
// Returned:
//   (value)  Real   GAST = GMST + delta psi cos eps0 (radians), not reduced
//                   again: it may lie slightly outside [0, 2 pi)
//
// The nutation in longitude and the mean obliquity are evaluated at TT.
Real Gast(Mjd utc, Real dut);
// The same with the epoch on both scales given: utc (UTC) and
// tt = UtcToTt(utc) (TT), the same bits.
Real GastAt(Mjd utc, Mjd tt, Real dut);

// EarthRotationMatrix
// -------------------
// Rotation by the apparent sidereal time.
//
// Given:
//   utc      Mjd    epoch, UTC
//   dut      Real   UT1 - UTC (s)
// Returned:
//   (value)  Matrix3  R3(GAST): true equator and equinox of date ->
//            terrestrial axes without polar motion
Matrix3 EarthRotationMatrix(Mjd utc, Real dut);

}  // namespace orbitlib
