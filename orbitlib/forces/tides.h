// Solid-Earth tides raised by the Moon and the Sun, as time-varying
// corrections to the five degree-2 coefficients C20, C21, S21, C22, S22.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// The degree-2 tidal increments of one moment, unnormalised and
// dimensionless: DeltaC[m] = Delta C_2m (m = 0, 1, 2) and DeltaS[m] =
// Delta S_2m (m = 1, 2; DeltaS[0] is always 0).
struct TidalIncrements {
    Real DeltaC[3] = {0.0L, 0.0L, 0.0L};
    Real DeltaS[3] = {0.0L, 0.0L, 0.0L};

    friend constexpr bool operator==(const TidalIncrements&, const TidalIncrements&) = default;
};

// AddBodyTide
// -----------
// Adds the tide of one body to the increments:
//   Delta C_2m + i Delta S_2m += (k2/5) mu (R/d)^3 P_2m(sin phi) e^(i m lambda)
// with P20 = 1.5 sin^2 phi - 0.5, P21 = 3 sin phi cos phi, P22 = 3 cos^2 phi
// (the unnormalised functions of the gravity field, no order-dependent
// factor), k2 = LoveNumberK2, R = EarthRadius.
//
// Given:
//   terrestrial  body position in the terrestrial frame, km
//   massRatio    mass of the body / mass of the Earth
// Given and returned:
//   increments   the body's contribution is added
//
// A body on the terrestrial polar axis divides by zero (the Moon and the Sun
// never are there).
void AddBodyTide(const Vector3& terrestrial, Real massRatio, TidalIncrements& increments);

// TidalCorrections
// ----------------
// The degree-2 tidal increments at one moment, computed from scratch: the
// permanent-tide term sqrt(5) PermanentTideC20 in C20, plus the tides of the
// low-precision Moon and Sun.
//
// Given:
//   tdb            the moment, TDB
//   toTerrestrial  CRS -> TRS matrix of the same moment (CrsToTrsMatrix)
// Returned:
//   the increments (nothing carries over between calls)
TidalIncrements TidalCorrections(Mjd tdb, const Matrix3& toTerrestrial);
// The same with the quantities of the moment given: precession =
// PrecessionMatrix(J2000, tdb) and the cosine and sine of MeanObliquity(tdb)
// (the same bits).
TidalIncrements TidalCorrections(Mjd tdb, const Matrix3& toTerrestrial, const Matrix3& precession,
                                 Real cosObliquity, Real sinObliquity);

// AddTidalCorrection
// ------------------
// The hook the geopotential calls for every coefficient pair just after
// reading it: for n <= 2, C += Delta C_2m and, for m >= 1, S += Delta S_2m;
// pairs of degree 3 and higher are left unchanged.
//
// Given:
//   increments  the tidal increments of the moment
//   n, m        degree and order of the pair (m = 0..2 when n = 2)
// Given and returned:
//   c, s        the pair
inline void AddTidalCorrection(const TidalIncrements& increments, int n, int m, Real& c, Real& s) {
    if (n <= 2) {
        c = c + increments.DeltaC[m];
        if (m >= 1) s = s + increments.DeltaS[m];
    }
}

}  // namespace orbitlib
