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
// The MJD of a calendar date and time.  Two-digit years are taken as
// 2000-2084 (00-84) and 1985-1999 (85-99).  1 January 1900 0 h gives
// 15020, 1 March 1900 15079, 1 January 2000 51544; the day count is formed
// in a wide integer, so the 16-bit fields never overflow it.
//
// Given:
//   day, month, year, hour, minute   16-bit integers, the date from
//                                    1 January 1900 to 28 February 2100
//   second                           seconds of the minute
// Returned:
//   the epoch, days (on the time scale of the date given)
Mjd CalendarToMjd(std::int16_t day, std::int16_t month, std::int16_t year, std::int16_t hour,
                  std::int16_t minute, Real second);

// SplitDayTime
// ------------
// Hour, minute and second of s seconds of the day, each truncated from the
// one above.  A second above 59.999 becomes 0 with one minute more, and a
// minute that reaches 60 one hour more; there is no carry into the day:
// half a millisecond less than 86400 s gives 24 h 0 min 0 s.
//
// Given:
//   s  seconds of the day, 0 <= s < 86400
// Returned:
//   hour, minute and second
DayTime SplitDayTime(Real s);

// MjdToCalendar
// -------------
// The calendar date and time of an MJD, the inverse of CalendarToMjd for
// 1 March 1900 to 28 February 2100 (the four-year cycle counts 29 February
// as the last day of its cycle); the time of day by SplitDayTime, so an
// epoch within half a millisecond before midnight reads 24 h 0 min 0 s of
// its day.  Any time scale: the date and time are on the scale of the MJD
// (UTC for every epoch of the programs).
//
// Given:
//   t  the epoch, days
// Returned:
//   day, month, year, hour, minute and second
CalendarDate MjdToCalendar(Mjd t);

// UtcCalendarToMjd
// ----------------
// The UTC epoch of a UTC date and time (time_scales.h: the fraction of a
// day that ends with a leap second counts 86401 s): CalendarToMjd on every
// other day (the same bits); on such a day the second of the day over
// 86401 s, and there the second may reach 60 at 23:59 (the leap second).
//
// Given:
//   day, month, year, hour, minute, second  as CalendarToMjd
// Returned:
//   the epoch, UTC
Mjd UtcCalendarToMjd(std::int16_t day, std::int16_t month, std::int16_t year, std::int16_t hour,
                     std::int16_t minute, Real second);

// UtcToCalendar
// -------------
// The UTC date and time of a UTC epoch: MjdToCalendar on every day that
// ends without a leap second (the same fields); on one that ends with it,
// the seconds of the day counted over 86401 s, so that the leap second
// reads 23 h 59 min 60.x s (an epoch within half a millisecond before the
// next day reads 24 h 0 min 0 s of its day, as MjdToCalendar rounds).
//
// Given:
//   utc  the epoch, UTC
// Returned:
//   day, month, year, hour, minute and second
CalendarDate UtcToCalendar(Mjd utc);

}  // namespace orbitlib
