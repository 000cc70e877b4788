// The mathematical, time and unit constants that more than one subsystem
// uses, each defined once in the extended type with its unit.  The models
// of the system write some of them with 16 significant digits (the
// "AsWritten" values); those are kept apart from the full-precision ones,
// since results are compared bit for bit.
#pragma once

#include "orbitlib/core/types.h"

namespace orbitlib {

// Pi and its multiples to the full extended precision.
inline constexpr Real Pi = 3.141592653589793238462643383279502884L;
inline constexpr Real HalfPi = 1.570796326794896619231321691639751442L;
inline constexpr Real TwoPi = 6.283185307179586476925286766559005768L;

// Pi, its multiples and the degree as the published models write them,
// 16 significant digits.
inline constexpr Real PiAsWritten = 3.141592653589793L;
inline constexpr Real HalfPiAsWritten = 1.5707963267948966L;
inline constexpr Real ThreeHalvesPiAsWritten = 4.71238898038469L;
inline constexpr Real TwoPiAsWritten = 6.283185307179586L;
inline constexpr Real DegreeToRadianAsWritten = 0.017453292519943295L;  // rad per degree

// One arcsecond in radians, as the orbit models write it.
inline constexpr Real ArcsecondToRadian = 4.84813681109536e-06L;  // rad per arcsecond

// Time.
inline constexpr Real SecondsPerDay = 86400.0L;
inline constexpr Real MinutesPerDay = 1440.0L;
inline constexpr Real DaysPerJulianCentury = 36525.0L;
// The epoch J2000.0, 2000-01-01 12 h TT, as an MJD.  The series in Julian
// centuries from J2000.0 subtract it from an epoch of their own scale (TT or
// TDB for precession, nutation and the Sun and Moon, UT1 for sidereal time).
inline constexpr Mjd J2000 = 51544.5L;
inline constexpr Real ModifiedJulianOffset = 2400000.5L;  // Julian date of MJD 0, days

// Lengths.
inline constexpr Real MetresPerKilometre = 1000.0L;

}  // namespace orbitlib
