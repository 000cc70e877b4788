// Rotations between the CRS (mean equator and equinox of J2000), the true
// equator and equinox of date, and the terrestrial frame.
#pragma once

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/precession_nutation.h"

namespace orbitlib {

struct PositionVelocity {
    Vector3 position;  // km
    Vector3 velocity;  // km/s
};

// PrecessionNutationMatrix
// ------------------------
// IAU 1976/1980 precession-nutation matrix.
//
// Given:
//   epoch    Mjd    epoch, any time scale, used as given (no time-scale
//                   conversion): CrsToTrsMatrix passes TDB, CrsToTrueOfDate
//                   the UTC epoch of an element set
// Returned:
//   (value)  Matrix3  PN = N P: CRS (mean equator and equinox of J2000.0)
//            -> true equator and equinox of epoch
//
// P = PrecessionMatrix(J2000.0, epoch); N = NutationMatrix with the nutation
// and the mean obliquity at epoch.
Matrix3 PrecessionNutationMatrix(Mjd epoch);

// PrecessionNutationTranspose
// ---------------------------
// PN^T, true equator and equinox of epoch -> CRS.
//
// Given:
//   epoch    Mjd    epoch, any time scale, used as given (as for
//                   PrecessionNutationMatrix)
Matrix3 PrecessionNutationTranspose(Mjd epoch);

// CrsToTrueOfDate
// ---------------
// Rotate a state from the CRS to the true equator and
// equinox of date.
//
// Given:
//   utc       Mjd      epoch, UTC (the epoch of the element set whose
//                      frame this is), used as given for PN: the true
//                      equator and equinox of date of an element set are
//                      those of its UTC epoch, not converted to TDB
//   position  Vector3  km, CRS
//   velocity  Vector3  km/s, CRS
// Returned:
//   PN position, PN velocity (km, km/s; true-of-date).  The velocity is
//   rotated with the same matrix: the rate of change of PN is neglected.
PositionVelocity CrsToTrueOfDate(Mjd utc, const Vector3& position, const Vector3& velocity);

// TrueOfDateToCrs
// ---------------
// Rotate a state from the true equator and equinox of date
// to the CRS.
//
// Given:
//   utc       Mjd      epoch, UTC, used as given for PN (as for
//                      CrsToTrueOfDate)
//   position  Vector3  km, true-of-date
//   velocity  Vector3  km/s, true-of-date
// Returned:
//   PN^T position, PN^T velocity (km, km/s; CRS), the rate of PN neglected.
PositionVelocity TrueOfDateToCrs(Mjd utc, const Vector3& position, const Vector3& velocity);

struct TerrestrialRotation {
    Mjd tdb = 0.0L;   // the TDB epoch at which PN was evaluated
    Matrix3 matrix;   // CRS -> TRS
};

// CrsToTrsMatrix
// --------------
// CRS -> terrestrial axes without polar motion.
//
// Given:
//   utc      Mjd    epoch, UTC
//   dut      Real   UT1 - UTC (s)
// Returned:
//   tdb      Mjd      the TDB epoch of utc, at which PN was evaluated
//   matrix   Matrix3  R3(GAST) PN(TDB)
//
// GAST is formed from UT1 = utc + dut/86400 with the nutation at TT.
TerrestrialRotation CrsToTrsMatrix(Mjd utc, Real dut);

// The quantities of one UTC epoch utc that the rotation to the terrestrial
// frame shares with the other time-only terms of the force model, each
// formed once: tt = UtcToTt(utc), tdb = TtToTdb(tt), the precession
// PrecessionMatrix(J2000, tdb), the mean obliquity MeanObliquity(tdb) with
// its cosine and sine, and FundamentalArguments(tdb).
struct EpochQuantities {
    Mjd tt = 0.0L;                // the epoch, TT
    Mjd tdb = 0.0L;               // the epoch, TDB
    Matrix3 precession;           // mean equator and equinox of J2000 -> of tdb
    Real meanObliquity = 0.0L;    // radians, at tdb
    Real cosObliquity = 0.0L;
    Real sinObliquity = 0.0L;
    FundamentalArgumentSet arguments;  // at tdb
};

// EpochQuantitiesOf
// -----------------
// The quantities above of the epoch utc (UTC).
EpochQuantities EpochQuantitiesOf(Mjd utc);

// CrsToTrsMatrix with the epoch's quantities given (utc UTC, q =
// EpochQuantitiesOf(utc)): the same bits as CrsToTrsMatrix(utc, dut),
// nothing of q formed again.
TerrestrialRotation CrsToTrsMatrix(Mjd utc, Real dut, const EpochQuantities& q);

// CrsToTrsMatrixWithPole
// ----------------------
// CRS -> terrestrial axes with polar motion.
//
// Given:
//   utc      Mjd    epoch, UTC
//   xp, yp   Real   pole coordinates (radians)
//   dut      Real   UT1 - UTC (s)
// Returned:
//   tdb      Mjd      the TDB epoch of utc, at which PN was evaluated
//   matrix   Matrix3  W (R3(GAST) PN(TDB)), W = R2(-xp) R1(-yp)
TerrestrialRotation CrsToTrsMatrixWithPole(Mjd utc, Real xp, Real yp, Real dut);

// The same with the epoch's quantities given (q = EpochQuantitiesOf(utc))
// and one nutation, at TDB, for both PN and the equation of the equinoxes
// of GAST (the form above takes the latter at TT): GAST moves by the
// nutation's change over TT - TDB (under 2 ms), some 1e-14 rad, and the
// mean obliquity of the equation by as little.  The precise model's
// environment.
TerrestrialRotation CrsToTrsMatrixWithPole(Mjd utc, Real xp, Real yp, Real dut, const EpochQuantities& q);

// CrsToTrs
// --------
// A CRS vector in the terrestrial axes with polar motion.
//
// Given:
//   utc      Mjd      epoch, UTC
//   xp, yp   Real     pole coordinates (radians)
//   dut      Real     UT1 - UTC (s)
//   v        Vector3  any unit, CRS
// Returned:
//   (value)  Vector3  W R3(GAST) PN(TDB) v, same unit, TRS
Vector3 CrsToTrs(Mjd utc, Real xp, Real yp, Real dut, const Vector3& v);

}  // namespace orbitlib
