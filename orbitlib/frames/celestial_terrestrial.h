// Rotations between the CRS (mean equator and equinox of J2000), the true
// equator and equinox of date, and the terrestrial frame.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

struct PositionVelocity {
    Vector3 position;  // km
    Vector3 velocity;  // km/s
};

// PN = N P at t, as given (no time-scale conversion): CRS -> true-of-date.
Matrix3 PrecessionNutationMatrix(Mjd t);
Matrix3 PrecessionNutationTranspose(Mjd t);

// Position and velocity rotated with PN (resp. PN^T) at the epoch t as given.
PositionVelocity CrsToTrueOfDate(Mjd t, const Vector3& position, const Vector3& velocity);
PositionVelocity TrueOfDateToCrs(Mjd t, const Vector3& position, const Vector3& velocity);

struct TerrestrialRotation {
    Mjd tdb = 0.0L;   // the TDB epoch at which PN was evaluated
    Matrix3 matrix;   // CRS -> TRS
};

// R3(GAST) PN(TDB) for the UTC epoch t and dut = UT1 - UTC (s).
TerrestrialRotation CrsToTrsMatrix(Mjd t, Real dut);
// W R3(GAST) PN(TDB) with W = R2(-xp) R1(-yp); xp, yp in radians.
TerrestrialRotation CrsToTrsMatrixWithPole(Mjd t, Real xp, Real yp, Real dut);
// CrsToTrsMatrixWithPole(...) applied to v.
Vector3 CrsToTrs(Mjd t, Real xp, Real yp, Real dut, const Vector3& v);

}  // namespace orbitlib
