// Constants and small helpers shared by the Sun and Moon series.
#pragma once

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// 2 pi as the Sun and Moon series write it (to 16 significant digits).

// Arcseconds of horizontal parallax to the sine of the parallax: a little
// below the radians-per-arcsecond value, so that R / (p k) is the distance
// of a body whose parallax is p.
inline constexpr Real ParallaxFactor = 4.847910175243851e-06L;

// The Earth's equatorial radius of the lunar parallax, km.
inline constexpr Real ParallaxEarthRadius = 6378.14L;


// x minus its integer part, the integer part taken toward zero: the result
// has the sign of x.
inline Real Frac(Real x) { return x - std::trunc(x); }

// Julian centuries from J2000.0 of an epoch of any time scale, on the same
// scale (the series pass TDB).
inline Real JulianCenturiesFromJ2000(Mjd epoch) { return (epoch - J2000) / DaysPerJulianCentury; }

}  // namespace orbitlib
