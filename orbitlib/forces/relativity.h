// The relativistic correction of the Earth's attraction on a satellite: the
// Schwarzschild term of the IERS Conventions 2010, eq. 10.12, in the
// parametrised post-Newtonian form with beta = gamma = 1,
//   a = GM / (c^2 r^3) [ (4 GM / r - v^2) r + 4 (r . v) v ],
// GM = EarthGM, c = SpeedOfLight, r and v the geocentric position and
// velocity.  (The Lense-Thirring and de Sitter terms of the same equation,
// some 100 times smaller at navigation altitudes, are left out.)  Its main
// effect is the advance of the perigee by 6 pi GM / (c^2 a (1 - e^2)) per
// revolution.  Positions in km, velocities in km/s, accelerations in
// km/s^2, geocentric CRS.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// SchwarzschildAcceleration
// -------------------------
// The term above at one state, km/s^2, CRS.
Vector3 SchwarzschildAcceleration(const Vector3& position, const Vector3& velocity);

}  // namespace orbitlib
