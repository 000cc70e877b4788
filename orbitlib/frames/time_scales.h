// UTC -> TT by the built-in TT - UTC table, and TT -> TDB by the one-term
// periodic approximation.
#pragma once

#include <optional>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// UtcToTt
// -------
// Terrestrial Time of a UTC epoch.
//
// Given:
//   utc         Mjd    epoch, UTC
// Returned:
//   difference  Real   TT - UTC (days)
//   (value)     Mjd    the same epoch, TT
//
// TT - UTC comes from the built-in table: a linear rise from 0 at 1900 to
// 31.34 s at 1956, linear interpolation in seven nodes 1956-1962, and from
// 1962 the UTC leap-second history (TAI - UTC, with its drift rates up to
// 1972) plus 32.184 s, ending with 69.184 s from 2017-01-01 on.
Mjd UtcToTt(Mjd utc, Real& difference);
Mjd UtcToTt(Mjd utc);

// TtToTdb
// -------
// Barycentric Dynamical Time of a TT epoch.
//
// Given:
//   tt       Mjd    epoch, TT
// Returned:
//   (value)  Mjd    the same epoch, TDB
//
// One-term periodic approximation TDB - TT = 0.001658 s sin(g + 0.0167 sin g),
// with g the Earth's mean anomaly 357.528 deg + 35999.05 deg T, T in Julian
// centuries of TT from J2000.0: the leading annual term of the periodic
// difference (Explanatory Supplement to the Astronomical Almanac, 1992).
Mjd TtToTdb(Mjd tt);

// TwoLineYear
// -----------
// The year of the two-digit year of a two-line element set: 57 to 99 are
// 1957 to 1999 (the first satellites flew in 1957), 00 to 56 are 2000 to
// 2056.  One rule for every reader of element sets.
constexpr int TwoLineYear(int twoDigits) { return twoDigits + (twoDigits < 57 ? 2000 : 1900); }

// The first day of whole leap seconds, 1972-01-01 (MJD, UTC): from then on
// TAI - UTC is a whole number of seconds that changes only at 0 h UTC.
inline constexpr long FirstWholeSecondDay = 41317;

// TaiMinusUtcSeconds
// ------------------
// TAI - UTC at a UTC epoch from the built-in table: the TT - UTC of UtcToTt
// less TT - TAI = 32.184 s; from 1972-01-01 on the whole seconds of the
// leap-second history (exactly).
//
// Given:
//   utc  epoch, UTC
// Returned:
//   TAI - UTC, seconds
Real TaiMinusUtcSeconds(Mjd utc);

// A UTC moment of whole seconds: the day (MJD at 0 h) and the second of the
// day.  second runs from 0 to 86399, and is 86400 for 23:59:60 of a day that
// ends with a leap second.
struct UtcWholeSecond {
    long day = 0;
    long second = 0;
    friend constexpr bool operator==(const UtcWholeSecond&, const UtcWholeSecond&) = default;
};

// AtomicToUtc
// -----------
// The UTC moment of a moment given on an atomic time scale (one without leap
// seconds that runs at a fixed offset from TAI), in whole seconds:
// UTC = t + offset - (TAI - UTC), with TAI - UTC taken at the UTC moment.
// The TAI instants of a leap second give 23:59:60 (second 86400) of the day
// that the leap second ends: GPS 2017-01-01 00:00:17 is 2016-12-31
// 23:59:60 UTC.  GPS, Galileo, QZSS and NavIC time have offset 19 s, BeiDou
// time 33 s, TAI 0.
//
// Given:
//   day     the day of the moment on its own scale (MJD at 0 h)
//   second  the second of that day (any whole number: one beyond the day
//           is carried into the next)
//   offset  TAI minus the scale, whole seconds
// Returned:
//   the UTC moment, or nothing before FirstWholeSecondDay (no whole-second
//   TAI - UTC there)
std::optional<UtcWholeSecond> AtomicToUtc(long day, long second, long offset);

}  // namespace orbitlib
