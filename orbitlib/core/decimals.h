// The rounding of a real written in fixed point and read back: what a value
// of the scratch file xyz.tmp (written with Fixed or Field, read with
// ParseReal) is when the programs read it, computed without the text.
#pragma once

#include "orbitlib/core/types.h"

namespace orbitlib {

// The largest count of decimals that RoundToDecimals rounds by its integer
// method; more decimals go through the text.
inline constexpr int MaxIntegerDecimals = 18;

// RoundToDecimals
// ---------------
// The value that reading back the text of x written in fixed point with
// `decimals` decimals gives, to the bit: the long double that strtold makes
// of the text of snprintf "%.*Lf" (which is what ParseReal makes of Fixed
// or Field, whatever the width).  The epochs of xyz.tmp carry 10 decimals
// (days), the positions 6 (km), the pole coordinates 6 (arcseconds) and
// UT1 - UTC 7 (seconds).
//
// Given:
//   x         Real  the value as it would be written (any unit)
//   decimals  int   decimals after the point
// Returned:
//   (value)   Real  N / 10^decimals with the sign of x, where N is the
//                   integer |x| 10^decimals rounded to the nearest, ties to
//                   the even one; a negative x that rounds to 0 gives -0, as
//                   the text "-0.000000" reads back
//
// For decimals from 0 to MaxIntegerDecimals and N < 2^63 (|x| 10^decimals
// below about 9.2e18: every epoch, position, pole coordinate and UT1 - UTC
// of xyz.tmp) the result is made with exact integer arithmetic on the bits
// of x and one division, no text; for any other finite x or count of decimals it is the
// read-back of the text itself (snprintf and strtold; a negative count of
// decimals is then printf's default of 6).  Either way it is the text's
// read-back for every finite x, in the default rounding mode (round to
// nearest), which printf and strtold follow.  A value that is not finite is
// returned as it is (the text "inf" or "nan" is not a number for ParseReal).
// No state is kept between calls.
Real RoundToDecimals(Real x, int decimals);

}  // namespace orbitlib
