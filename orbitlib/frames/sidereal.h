// Greenwich sidereal time (IAU 1982) and the Earth-rotation matrix.
#pragma once

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// GMST in [0, 2 pi) for the UTC epoch t and dut = UT1 - UTC (seconds).
Real Gmst(Mjd t, Real dut);

// GMST plus the equation of the equinoxes (nutation at TT); not reduced again.
Real Gast(Mjd t, Real dut);

// R3(GAST).
Matrix3 EarthRotationMatrix(Mjd t, Real dut);

}  // namespace orbitlib
