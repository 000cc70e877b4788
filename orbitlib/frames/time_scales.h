// UTC -> TT by the built-in TT - UTC table, and TT -> TDB by the one-term
// periodic approximation.
#pragma once

#include <limits>
#include <optional>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// UTC epochs and leap seconds
// ----------------------------
// A UTC epoch is an MJD whose fraction is the part of its day elapsed, in
// seconds, over the length of that day: 86400 s, or 86401 s on a day that
// ends with a leap second (from 1972 on; ERFA's quasi-JD convention).  So
// every moment of UTC has its own value, 23:59:60 included, and the values
// keep the order of the moments: 2016-12-31 23:59:60.5 is
// 57753 + 86400.5/86401, below 57754 (2017-01-01 0 h).  On every other day
// the MJD is the ordinary one, bit for bit.  Before 1972 every day counts
// 86400 s: the fractional steps of 1961-1971 have no labels of their own (a
// moment in the gap of a step reads as after the step).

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
// 1972) plus 32.184 s, ending with 69.184 s from 2017-01-01 on.  On a day
// that ends with a leap second the stretched fraction is counted in seconds
// (UtcAsDays), so TT runs uniformly through the leap second.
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

// The day (MJD at 0 h) of a UTC epoch; 0 for an epoch that is not finite
// or lies a billion days or more from MJD 0.
long UtcDay(Mjd utc);

// True for a day (MJD at 0 h, UTC) that ends with a leap second: 23:59:60
// belongs to it, and it lasts 86401 s.  From 1972 on; no day before.
bool EndsWithLeapSecond(long day);

// The length of the UTC day day (MJD at 0 h), s: 86401 for a day that ends
// with a leap second, else 86400.
Real UtcDaySeconds(long day);

// UtcFromDaySecond
// ----------------
// The UTC epoch of a second of a day: day + second / UtcDaySeconds(day).
// On a day without a leap second the caller may form the same moment by
// CalendarToMjd (the ordinary MJD, rounded its own way).
//
// Given:
//   day     MJD at 0 h
//   second  seconds of the day, 0 to UtcDaySeconds(day)
// Returned:
//   the epoch, UTC
Mjd UtcFromDaySecond(long day, Real second);

// The seconds of its day of a UTC epoch: (utc - day) UtcDaySeconds(day),
// 86400 to 86401 in the leap second.
Real UtcSecondOfDay(Mjd utc);

// UtcAsDays
// ---------
// A UTC epoch on a scale of 86400-s days, the reading from which UT1 =
// UTC + (UT1 - UTC) is formed: utc itself (the same bits) on every day but
// one that ends with a leap second, whose seconds are counted from its 0 h
// over 86400 s days (23:59:60.5 reads as the next day + 0.5 s; with the
// UT1 - UTC of the day before the step, UT1 runs on without a jump).
Mjd UtcAsDays(Mjd utc);

// UtcToTai, TaiToUtc
// ------------------
// TAI of a UTC epoch and back (MJD, days).  From 1972 on exactly by the
// whole leap seconds (UTC in the representation above); before, by the
// offsets and drift rates of the table, the inverse by iteration.
Mjd UtcToTai(Mjd utc);
Mjd TaiToUtc(Mjd tai);

// The time scale in which the programs label the epochs they write: UTC
// (the default, with its leap seconds) or GPS time, which has none and runs
// at GPS = TAI - 19 s = UTC + (TAI - UTC) - 19 s (16 s in 2012, 18 s from
// 2017).  Internally every epoch stays UTC; only the labels follow the scale.
enum class TimeSystem { Utc, Gps };

// "UTC" or "GPS", as an SP3 header and the summary name the scale.
const char* TimeSystemName(TimeSystem system);

// TAI - GPS time, s.
inline constexpr long TaiMinusGpsSeconds = 19;

// The MJD of the start of GPS time (and of GPS week 0), 1980-01-06 0 h.
inline constexpr long GpsTimeStartDay = 44244;

// UtcToGps
// --------
// The GPS-time epoch of a UTC epoch, an MJD of 86400-s days on the GPS
// scale: UtcToTai(utc) - 19 s.  2016-12-31 23:59:60 UTC is 2017-01-01
// 00:00:17 GPS.
Mjd UtcToGps(Mjd utc);

// UtcClock
// --------
// The time argument of one propagation: a uniform scale that reads as UTC
// at the start epoch and advances by elapsed SI seconds, U = TAI - (TAI -
// UTC at the start).  An integration that counts this scale steps through
// a leap second as through any other second, while the force model is told
// the UTC epoch of each evaluation (ToUtc).  As long as no leap second
// lies between the start epoch and the epoch (from 1972, the start not on a
// day that ends with one), U is that UTC epoch bit for bit: both
// conversions return their argument, so a propagation that crosses no leap
// second counts exactly the UTC values it counted as a UTC propagation.
// From 1962 to 1971 every reading goes through TAI by the offsets and
// drift rates of the table (exact as the table; the fractional steps of
// those years have no UTC labels of their own).  For a start before 1962,
// where the table holds a ramp of TT - UT and no UTC, the clock is the
// identity, as is a default clock (an integration in UTC).
class UtcClock {
public:
    UtcClock() = default;
    // Given: startUtc  the start epoch, UTC
    explicit UtcClock(Mjd startUtc);

    // The UTC epoch of the reading u, and the reading of a UTC epoch.
    Mjd ToUtc(Mjd u) const { return u >= plainFrom_ && u < plainUntil_ ? u : ToUtcThroughTai(u); }
    Mjd FromUtc(Mjd utc) const { return utc >= plainFrom_ && utc < plainUntil_ ? utc : FromUtcThroughTai(utc); }

private:
    Mjd ToUtcThroughTai(Mjd u) const;
    Mjd FromUtcThroughTai(Mjd utc) const;

    // Where the reading is the UTC epoch itself: [plainFrom_, plainUntil_).
    Mjd plainFrom_ = -std::numeric_limits<Mjd>::infinity();
    Mjd plainUntil_ = std::numeric_limits<Mjd>::infinity();
    // TAI - U, days.
    Real taiOffset_ = 0.0L;
};

}  // namespace orbitlib
