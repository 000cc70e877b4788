// Acceleration by the non-spherical part of the Earth's gravity field
// (degrees 2..12, orders 0..12), with the degree-2 solid tides.
#pragma once

#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/forces/tides.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// GeopotentialAcceleration
// ------------------------
// Adds the attraction of the degree 2..12 spherical harmonics to an
// acceleration.  The field is evaluated in the terrestrial frame with the
// direction cosines s = x/r, t = y/r, u = z/r of the body-fixed position
// (Cunningham-type recursions for d^m P_n/du^m and for the complex power
// (s + i t)^m), so it needs no trigonometric function, one square root, and
// is regular at the poles.  The central term GM/r^2 is not included.
//
// Given:
//   field          gravity-field tables (LoadGravityField)
//   tides          degree-2 tidal increments of the moment (TidalCorrections);
//                  added to the degree-2 pairs as they are read
//   position       satellite position, km, frame of integration (mean
//                  equator and equinox of J2000, "CRS")
//   toTerrestrial  frame of integration -> terrestrial frame (CrsToTrsMatrix)
//   toCelestial    the transpose of toTerrestrial (not formed here)
// Given and returned:
//   acceleration   km/s^2, frame of integration; the field's acceleration is
//                  added to what it holds
void GeopotentialAcceleration(const GravityField& field, const TidalIncrements& tides,
                              const Vector3& position, const Matrix3& toTerrestrial,
                              const Matrix3& toCelestial, Vector3& acceleration);

// GeopotentialAccelerationInDouble
// --------------------------------
// The same acceleration with the recursions and the sum over the
// coefficients in double: the rotation into the terrestrial frame, each
// coefficient pair with its tidal increment, and the rotation back with the
// sum into the acceleration stay in extended precision; only the body-fixed
// position is rounded to double on the way in and the field's gradient on
// the way out.  Same arguments as GeopotentialAcceleration.
//
// Error: the field's acceleration keeps a relative error of at most a few
// hundred double roundings (each of the 90 pairs adds a handful), bounded
// by 1e-13 of its size from the surface of the Earth to beyond the
// geostationary orbit (about 5e-21 km/s^2 for a navigation satellite, where
// the whole acceleration is 5.6e-7 km/s^2... the field's part 5e-8).
void GeopotentialAccelerationInDouble(const GravityField& field, const TidalIncrements& tides,
                                      const Vector3& position, const Matrix3& toTerrestrial,
                                      const Matrix3& toCelestial, Vector3& acceleration);

}  // namespace orbitlib
