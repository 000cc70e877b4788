// The numeric type of all orbit arithmetic and the epoch type.
#pragma once

#include <limits>

namespace orbitlib {

// All orbit arithmetic is done in 80-bit extended precision.
using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64,
              "orbit arithmetic needs the 80-bit extended format (64-bit significand)");

// A moment as a Modified Julian Date: days since 1858-11-17 0 h.  Unless a
// name says otherwise, an Mjd passed between units is on the UTC scale.
using Mjd = Real;

}  // namespace orbitlib
