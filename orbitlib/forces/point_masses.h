// Point-force terms of the equations of motion: the Earth's central
// attraction, the attraction of the Moon and of the Sun (direct and indirect
// parts), and the solar radiation pressure.  Positions in km, accelerations in
// km/s^2, all in the frame of integration (mean equator and equinox of J2000).
//
// Each third-body term is split into its part that depends only on the time
// (where the body is: MoonPosition, SunPosition, RadiationPressureSunPosition)
// and its part that depends on the satellite (ThirdBodyAcceleration,
// RadiationPressureAt); MoonAcceleration, SunAcceleration and
// RadiationPressureAcceleration chain the two.
#pragma once

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/precession_nutation.h"

namespace orbitlib {

// A tide-free point mass seen from the geocentre at one moment.
struct ThirdBody {
    Vector3 position;       // geocentric position, km, frame of integration
    Real indirect = 0.0L;   // GM / |s|^3, km/s^2 per km (the indirect part's factor)

    friend constexpr bool operator==(const ThirdBody&, const ThirdBody&) = default;
};

// CentralAcceleration
// -------------------
// The central attraction -EarthGM r / |r|^3.
//
// Given:
//   position      km
// Returned:
//   acceleration  km/s^2; its previous content is discarded
// r = 0 divides by zero (not guarded: no Earth satellite is there).
void CentralAcceleration(const Vector3& position, Vector3& acceleration);

// MoonPosition
// ------------
// The geocentric Moon of the lunar series in the frame of integration, with
// its indirect factor MoonGM / |s|^3.
//
// Given:
//   tdb          the moment, TDB
//   toMeanJ2000  mean equator and equinox of date tdb -> frame of integration
//                (Transpose(PrecessionMatrix(J2000, tdb)))
ThirdBody MoonPosition(Mjd tdb, const Matrix3& toMeanJ2000);

// SunPosition
// -----------
// The geocentric Sun of the solar series in the frame of integration (its
// distance in AU turned into km with AstronomicalUnit), with its indirect
// factor SunGM / |s|^3.  Arguments as MoonPosition.
ThirdBody SunPosition(Mjd tdb, const Matrix3& toMeanJ2000);

// MoonPosition and SunPosition with the quantities of the moment given:
// arguments = FundamentalArguments(tdb) and the cosine and sine of
// MeanObliquity(tdb) (the same bits).
ThirdBody MoonPosition(Mjd tdb, const Matrix3& toMeanJ2000, const FundamentalArgumentSet& arguments,
                       Real cosObliquity, Real sinObliquity);
ThirdBody SunPosition(Mjd tdb, const Matrix3& toMeanJ2000, Real cosObliquity, Real sinObliquity);

// ThirdBodyAcceleration
// ---------------------
// Adds the attraction of a point mass on the satellite relative to the Earth:
//   a_i := (a_i - k_d d_i) - k_s s_i,  d = r - s,  k_d = GM / |d|^3,
// with k_s = body.indirect.
//
// Given:
//   gm            gravitational parameter of the body, km^3/s^2
//   body          where the body is (MoonPosition, SunPosition)
//   position      satellite, km
// Given and returned:
//   acceleration  km/s^2, the term is added
// A satellite at the body's centre divides by zero (not guarded).
void ThirdBodyAcceleration(Real gm, const ThirdBody& body, const Vector3& position,
                           Vector3& acceleration);

// MoonAcceleration, SunAcceleration
// ---------------------------------
// Add the lunar (solar) term: MoonPosition (SunPosition) followed by
// ThirdBodyAcceleration with MoonGM (SunGM).
//
// Given:
//   tdb           the moment, TDB
//   position      satellite, km
//   toMeanJ2000   mean of date tdb -> frame of integration
// Given and returned:
//   acceleration  km/s^2, the term is added
void MoonAcceleration(Mjd tdb, const Vector3& position, const Matrix3& toMeanJ2000,
                      Vector3& acceleration);
void SunAcceleration(Mjd tdb, const Vector3& position, const Matrix3& toMeanJ2000,
                     Vector3& acceleration);

// RadiationPressureSunPosition
// ----------------------------
// The low-precision Sun at tdb - SunLightTime (the light time over one
// astronomical unit), in km, rotated with the mean-of-date matrix of tdb
// itself (not recomputed for the earlier moment).
//
// Given:
//   tdb          the moment, TDB
//   toMeanJ2000  mean of date tdb -> frame of integration
// Returned:
//   geocentric Sun, km, frame of integration
Vector3 RadiationPressureSunPosition(Mjd tdb, const Matrix3& toMeanJ2000);

// RadiationPressureAt
// -------------------
// Adds the solar radiation pressure: magnitude reflectionCoefficient at one
// astronomical unit, falling with the inverse square of the Sun-satellite
// distance, directed away from the Sun.  No shadow, no area-to-mass or flux
// constant: the coefficient carries the whole scale.
//
// Given:
//   sun                    geocentric Sun, km (RadiationPressureSunPosition)
//   reflectionCoefficient  km/s^2 at one astronomical unit
//   position               satellite, km
// Given and returned:
//   acceleration           km/s^2, the term is added
void RadiationPressureAt(const Vector3& sun, Real reflectionCoefficient, const Vector3& position,
                         Vector3& acceleration);

// RadiationPressureAcceleration
// -----------------------------
// RadiationPressureSunPosition followed by RadiationPressureAt.
void RadiationPressureAcceleration(Mjd tdb, const Vector3& position, const Matrix3& toMeanJ2000,
                                   Real reflectionCoefficient, Vector3& acceleration);

}  // namespace orbitlib
