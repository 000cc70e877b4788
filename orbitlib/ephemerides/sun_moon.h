// Geocentric Sun and Moon: low-precision series, the lunar and solar series,
// and the conversions from ecliptic coordinates of date to rectangular ones.
#pragma once

#include "orbitlib/frames/precession_nutation.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Ecliptic coordinates referred to the mean equinox of date.
struct EclipticPosition {
    Real longitude = 0.0L;  // radians
    Real latitude = 0.0L;   // radians
    Real distance = 0.0L;   // AU for the Sun, km for the Moon
};

EclipticPosition LowPrecisionSun(Mjd t);   // distance in AU
EclipticPosition LowPrecisionMoon(Mjd t);  // distance in km
EclipticPosition LunarSeries(Mjd t);       // distance in km
EclipticPosition SolarSeries(Mjd t);       // distance in AU

// The five Delaunay arguments with the long-period corrections added.
FundamentalArgumentSet LongPeriodCorrections(Mjd t, FundamentalArgumentSet arguments);

// Rectangular coordinates referred to the mean equator and equinox of date,
// in the unit of r.
Vector3 EclipticToEquatorial(Mjd t, Real longitude, Real latitude, Real r);
// The same referred to the CRS: PrecessionMatrix(J2000, t)^T applied.
Vector3 EclipticToCrs(Mjd t, Real longitude, Real latitude, Real r);

}  // namespace orbitlib
