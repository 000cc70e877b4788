// The numeric type of all orbit arithmetic and the epoch type.
#pragma once

#include <limits>

namespace orbitlib {

// All orbit arithmetic is done in 80-bit extended precision.
using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64,
              "orbit arithmetic needs the 80-bit extended format (64-bit significand)");

// A moment as a Modified Julian Date: days since 1858-11-17 0 h on some time
// scale.  The type does not carry the scale: the name of each epoch says it
// (utc, tt, tdb, ut1, or a name that begins with one of them, as utcEpoch),
// or its comment or the doc block of its operation does; a routine that works
// on any scale says so.  Between units the library passes UTC; TT and TDB are
// derived from it where a model needs them.
using Mjd = Real;

}  // namespace orbitlib
