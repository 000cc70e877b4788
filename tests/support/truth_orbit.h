// The truth orbit of the fit tests: a Galileo-like orbit in the CRS at
// 2012-11-01 0 h UTC (radius about 29600 km, inclination about 56 degrees,
// near-circular), a radiation-pressure coefficient like the one fitted to
// Galileo satellites, and the Earth orientation held fixed over the arc.
#pragma once

#include "orbitlib/core/types.h"
#include "orbitlib/core/vectors.h"

namespace orbittest {

inline constexpr orbitlib::Mjd TruthEpoch = 56232.0L;  // UTC
inline const orbitlib::Vector3 TruthPosition(-20547.4795L, 14314.4873L, 15770.5875L);  // km, CRS
inline const orbitlib::Vector3 TruthVelocity(-0.1820743L, -2.8292484L, 2.3310383L);    // km/s, CRS
inline constexpr orbitlib::Real TruthCoefficient = 1.09e-10L;  // km/s^2
inline constexpr orbitlib::Real TruthPoleX = 0.145507L;        // arcseconds
inline constexpr orbitlib::Real TruthPoleY = 0.311622L;        // arcseconds
inline constexpr orbitlib::Real TruthUt1MinusUtc = 0.3469742L; // s

}  // namespace orbittest
