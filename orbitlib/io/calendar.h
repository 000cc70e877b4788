// Conversions between calendar dates and Modified Julian Dates by a compact
// day count from 1 March 1900: month steps of 30.6 days and a four-year
// cycle of 1461 days, without a century rule.  Valid from 1 March 1900 to
// 28 February 2100 (the forward conversion also for January and February
// 1900).  Day, month, year, hour and minute are 16-bit integers.
#pragma once

#include <cstdint>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Hour, minute and second of a day.
struct DayTime {
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    Real second = 0.0L;

    friend constexpr bool operator==(const DayTime&, const DayTime&) = default;
};

// A calendar date with its time of day.
struct CalendarDate {
    std::int16_t day = 0;
    std::int16_t month = 0;
    std::int16_t year = 0;
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    Real second = 0.0L;

    friend constexpr bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// CalendarToMjd
// -------------
// The MJD of a calendar date and time:
//   1. a year below 85 gets 2000 added, then a year below 100 gets 1900
//      (two-digit years 00-84 are 2000-2084, 85-99 are 1985-1999);
//   2. y = year - 1900, m = month - 3, and for m < 0: m + 12 and y - 1
//      (the year counted from March);
//   3. k = trunc(30.6 m + 0.5), the days from 1 March to the first of the
//      month (0, 31, 61, 92, ... , 337 for March ... February);
//   4. n = k + (y div 4) + day, div truncating toward zero;
//   5. MJD = (365 y + 15078) + n + (hour + (minute + second/60)/60)/24.
// 1 January 1900 0 h gives 15020, 1 March 1900 15079, 1 January 2000 51544.
// The day count of step 5 is formed in a wide integer: 365 y exceeds the
// 16-bit range from 1990 on.
//
// Given:
//   day, month, year, hour, minute   16-bit integers
//   second                           seconds of the minute
// Returned:
//   the epoch, days (on the time scale of the date given)
Mjd CalendarToMjd(std::int16_t day, std::int16_t month, std::int16_t year, std::int16_t hour,
                  std::int16_t minute, Real second);

// SplitDayTime
// ------------
// Hour, minute and second of s seconds of the day:
//   hour = trunc(s/3600); f = frac(s/3600) 60; minute = trunc(f);
//   second = frac(f) 60; a second above 59.999 becomes 0 with one minute
//   more, and a minute above 59 becomes minute - 60 with one hour more.
// There is no carry into the day: half a millisecond less than 86400 s
// gives 24 h 0 min 0 s.
//
// Given:
//   s  seconds of the day
// Returned:
//   hour, minute and second
DayTime SplitDayTime(Real s);

// MjdToCalendar
// -------------
// The calendar date and time of an MJD:
//   s = frac(t) 86400; D = trunc(t) - 15078 (1 March 1900 is D = 1);
//   q = trunc(D/1461.01), completed four-year cycles (the divisor puts the
//   cycle's last day, the leap day 29 February, into the cycle it ends);
//   r = D - 1461 q; yy = trunc(r/365.25); year = 4 q + yy + 1900;
//   r = 1461 is 29 February; otherwise r2 = r - 365 yy,
//   month = trunc((r2 - 0.5)/30.6) + 3, day = r2 - trunc(30.6 month - 91.3),
//   and a month above 12 is taken 12 down into the next year;
//   hour, minute and second by SplitDayTime(s).
//
// Given:
//   t  the epoch, days
// Returned:
//   day, month, year, hour, minute and second
CalendarDate MjdToCalendar(Mjd t);

}  // namespace orbitlib
