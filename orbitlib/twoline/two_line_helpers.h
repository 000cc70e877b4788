// Small arithmetic, text-field and date helpers of the two-line element
// subsystem: the fixed-column field readers of a two-line set, the Julian
// date of a two-line epoch, the Greenwich sidereal angle, and the power,
// modulo and quadrant-aware arc-tangent routines used by the SGP4/SDP4 models.
//
// Values are 64-bit reals (double) in and out; every intermediate
// computation is carried in 80-bit extended precision (long double).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbitlib {

// Lines that the two-line subsystem has to show on the screen, in the order
// they arose.  The numerical core does not print; the caller writes them.
using ScreenLines = std::vector<std::string>;

// The line written when a power of a non-positive base is asked for.
inline constexpr const char* PowerArgumentMessage = "Invalid argument in Function Power!";

// Power: x raised to the power y.
//
//   x, y    base and exponent
//   screen  where the warning line goes (may be null: then it is dropped)
//
// For x > 0 the result is exp(y ln x).  For x <= 0 the line
// "Invalid argument in Function Power!" is appended to screen and the
// computation continues with a finite continuation of the power: |x|^y,
// negated when y is an odd integer (so that an integral power such as
// (1 + eta cos M)^3 keeps its true, signed value); a zero base gives 0.
double Power(double x, double y, ScreenLines* screen);

// Cube: x x x.
double Cube(double x);

// DegreesToRadians: 3.141592653589793 x / 180.
double DegreesToRadians(double x);

// RealModulo: r = a - trunc(a/b) b, plus b when r < 0; for b > 0 the result
// lies in [0, b).
double RealModulo(double a, double b);

// ReduceToTwoPi: RealModulo(x, 6.283185307179586), an angle in [0, 2 pi).
double ReduceToTwoPi(double x);

// AngleFromPair: the angle whose sine and cosine are proportional to s and c,
// in (-pi/2, 3pi/2): arctan(s/c) for c > 0, arctan(s/c) + pi for c < 0, and
// for c = 0 pi/2 when s > 0, 3pi/2 otherwise.
double AngleFromPair(double s, double c);

// FieldAsReal: the real in the fixed-column field of line that starts at
// column (counted from 1) and is width characters wide.  Characters past the
// end of the line are absent; every blank counts as the digit 0; an empty
// field reads as 0.  The text is converted as a decimal number
// ([sign] digits [. digits] [e [sign] digits]); 0.0 when it does not convert.
double FieldAsReal(std::string_view line, int column, int width);

// FieldAsInteger: the same field copy with blanks as zeros, converted to a
// 16-bit integer ([sign] digits); 0 when it does not convert or is out of
// range.
std::int16_t FieldAsInteger(std::string_view line, int column, int width);

// BlanksToZeros: every blank of text replaced by '0', walking from the last
// character to the first.
void BlanksToZeros(std::string& text);

// TwoDigitText: the digits v div 10 and v mod 10 (for 0 <= v <= 99).
std::string TwoDigitText(int v);

// ThreeDigitText: the digit v div 100 followed by TwoDigitText(v mod 100)
// (for 0 <= v <= 999).
std::string ThreeDigitText(int v);

// YearStartJulianDate: Julian date of January 0.0 (31 December 0 h of the
// previous year) of the Gregorian year, a calendar date valid on any time
// scale (0 h of that scale):
//   Y = year - 1, A = trunc(Y/100), B = 2 - A + trunc(A/4),
//   result = trunc(365.25 Y) + 428 + 1720994.5 + B.
double YearStartJulianDate(int year);

// EpochToJulianDate: Julian date (UTC) of a two-line epoch utcEpoch,
// YYDDD.DDDDDDDD in UTC (a calendar conversion: the date is on the scale of
// the epoch).  Two-digit years 57-99 are 1957-1999, 00-56 are 2000-2056.
double EpochToJulianDate(double utcEpoch);

// SiderealAngle: Greenwich mean sidereal angle (radians, [0, 2 pi)) at the
// two-line epoch utcEpoch, YYDDD.DDDDDDDD in UTC, taken as UT (UT1 - UTC is
// not applied), from the polynomial mean sidereal time at 0 h UT of the day
// (IAU 1982: 24110.54841 s + 8640184.812866 s T + 0.093104 s T^2
// - 6.2e-6 s T^3, T in Julian centuries from J2000 at 0 h) plus
// 86636.555366976 s per day of the day fraction.
//
//   daysSince1950  set to the epoch in days since 1950 January 0.0
//                  (Julian date - 2433281.5), UTC
double SiderealAngle(double utcEpoch, double& daysSince1950);

}  // namespace orbitlib
