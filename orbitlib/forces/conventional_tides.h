// The degree-2 solid-Earth tide raised by the Moon and the Sun in its
// conventional form (IERS Conventions 2010, section 6.2, the frequency-
// independent step with one nominal Love number), as increments to the
// unnormalised coefficients C20, C21, S21, C22, S22 of the gravity field.
//
// In the fully normalised convention
//   Delta C2m - i Delta S2m = (k2/5) (GM_b/GM) (R/r_b)^3 Pbar2m(sin phi_b) e^(-i m lambda_b)
// summed over the two bodies, with phi_b, lambda_b the body's geocentric
// latitude and longitude in the terrestrial frame, r_b its distance,
// R = EarthRadius, k2 = k2m the Love number of the order m (DegreeTwoLoveNumbers:
// NominalLoveNumbers 0.3 for all three orders, or the per-order
// PerOrderLoveNumbers k20 = 0.30190, k21 = 0.29830, k22 = 0.30102), and
//   Pbar20 = sqrt(5) (3/2 sin^2 phi - 1/2),  Pbar21 = sqrt(15) sin phi cos phi,
//   Pbar22 = (sqrt(15)/2) cos^2 phi.
// Each increment is then multiplied by LegendreNormalisation(2, m) to give
// the unnormalised value the field adds.
//
// Tide system.  The field's C20 = -1.082636023e-3 is, normalised,
// -4.8416955e-4: the zero-tide value of the field (its tide-free
// counterpart is about -4.8416537e-4, the difference being the permanent
// tide below).  A zero-tide field already holds the permanent deformation
// of the Earth, so the time average of the computed zonal tide must not be
// added a second time: the normalised C20 increment is corrected by
//   -<Delta Cbar20> = -A0 H0 k20 = +PermanentTideC20 (k20 / 0.3),
// PermanentTideC20 = 4.17423864e-9 the value for k20 = 0.3 and
// A0 H0 = 4.4228e-8 x (-0.31460) the zero-frequency amplitude of the
// degree-2 zonal tide-generating potential.
#pragma once

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/tides.h"

namespace orbitlib {

// The Love numbers of the degree-2 tide, one per order m = 0, 1, 2.
struct DegreeTwoLoveNumbers {
    Real k20 = LoveNumberK2;
    Real k21 = LoveNumberK2;
    Real k22 = LoveNumberK2;
};
// One Love number for all orders, LoveNumberK2 = 0.3.
inline constexpr DegreeTwoLoveNumbers NominalLoveNumbers{LoveNumberK2, LoveNumberK2, LoveNumberK2};
// The IERS 2010 values per order (constants.h).
inline constexpr DegreeTwoLoveNumbers PerOrderLoveNumbers{LoveNumberK20, LoveNumberK21, LoveNumberK22};

// LegendreNormalisation
// ---------------------
// The factor N_nm = sqrt((2 - delta_0m) (2n + 1) (n - m)! / (n + m)!) that
// turns a fully normalised coefficient into the unnormalised one of the
// gravity field: C_nm = N_nm Cbar_nm, S_nm = N_nm Sbar_nm (and Pbar_nm =
// N_nm P_nm).  N_20 = sqrt(5), N_21 = sqrt(5/3), N_22 = sqrt(5/12).
//
// Given:
//   n, m  degree and order, 0 <= m <= n (n up to 12 for this field)
// Returned:
//   N_nm, dimensionless
Real LegendreNormalisation(int n, int m);

// AddConventionalBodyTide
// -----------------------
// Adds the tide of one body in the conventional form of the header to the
// increments, converted to the unnormalised convention (no permanent-tide
// term).
//
// Given:
//   terrestrial  body position in the terrestrial frame, km
//   massRatio    GM of the body / EarthGM
//   k            the Love numbers per order
// Given and returned:
//   increments   the body's contribution is added (unnormalised)
//
// A body on the terrestrial polar axis divides by zero (the Moon and the
// Sun never are there).
void AddConventionalBodyTide(const Vector3& terrestrial, Real massRatio, TidalIncrements& increments,
                             const DegreeTwoLoveNumbers& k = NominalLoveNumbers);

// ConventionalTides
// -----------------
// The degree-2 increments of one moment, computed from scratch: the
// permanent-tide correction sqrt(5) PermanentTideC20 (k20 / 0.3) of a
// zero-tide field in C20, plus the conventional tides of the Moon (MoonEarthMassRatio) and
// the Sun (SunEarthMassRatio).
//
// Given:
//   moonTerrestrial  geocentric Moon, km, terrestrial frame of the moment
//   sunTerrestrial   geocentric Sun, km, terrestrial frame of the moment
//   k                the Love numbers per order
// Returned:
//   the unnormalised increments DeltaC[m], DeltaS[m] (DeltaS[0] = 0), for
//   GeopotentialAcceleration through AddTidalCorrection
TidalIncrements ConventionalTides(const Vector3& moonTerrestrial, const Vector3& sunTerrestrial,
                                  const DegreeTwoLoveNumbers& k = NominalLoveNumbers);

}  // namespace orbitlib
