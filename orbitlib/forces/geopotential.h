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
// Error: the field's acceleration within 1e-14 of its size from a low orbit
// to beyond the geostationary one (some 2.3e-15 found over many states): for
// a navigation satellite, where the field's part is some 5e-8 km/s^2 of the
// whole 5.7e-4, within 5e-22 km/s^2, some 1e-18 of the whole: a 3-day orbit
// moves by some 1e-6 mm, a fit of a day by 2e-8 mm (test
// PreciseModel.FieldInDoubleIsInvisible).
void GeopotentialAccelerationInDouble(const GravityField& field, const TidalIncrements& tides,
                                      const Vector3& position, const Matrix3& toTerrestrial,
                                      const Matrix3& toCelestial, Vector3& acceleration);

}  // namespace orbitlib
