// The element record of the intermediate orbit, as the initial-orbit reader
// fills it and the fit hands it on.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Eight extended reals in this order.  Angles in degrees, mean motion in
// revolutions per day, its first derivative in revolutions per day^2.
struct ElementSet {
    Mjd epoch = 0.0L;           // UTC
    Real perigee = 0.0L;        // argument of perigee, omega
    Real node = 0.0L;           // right ascension of the ascending node, Omega
    Real inclination = 0.0L;    // i
    Real eccentricity = 0.0L;   // e
    Real meanAnomaly = 0.0L;    // M
    Real meanMotion = 0.0L;     // n
    Real meanMotionRate = 0.0L; // first derivative of n

    friend constexpr bool operator==(const ElementSet&, const ElementSet&) = default;
};

}  // namespace orbitlib
