#include "orbitlib/io/calendar.h"

#include <cmath>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

namespace {

// The factors of the day count, as extended reals.
inline constexpr Real MonthLength = 30.6L;
inline constexpr Real MonthOffset = 91.3L;
inline constexpr Real CycleDivisor = 1461.01L;
inline constexpr Real JulianYear = 365.25L;
inline constexpr long CycleDays = 1461;
inline constexpr long DayCountBase = 15078;  // MJD of 28 February 1900, the day before day 1

Real Frac(Real x) { return x - std::trunc(x); }

}  // namespace

Mjd CalendarToMjd(std::int16_t day, std::int16_t month, std::int16_t year, std::int16_t hour,
                  std::int16_t minute, Real second) {
    if (year < 85) year = static_cast<std::int16_t>(year + 2000);
    if (year < 100) year = static_cast<std::int16_t>(year + 1900);
    auto y = static_cast<std::int16_t>(year - 1900);
    auto m = static_cast<std::int16_t>(month - 3);
    if (m < 0) {
        m = static_cast<std::int16_t>(m + 12);
        y = static_cast<std::int16_t>(y - 1);
    }
    // Through a wide integer: the month of a text that is no date (say 30000)
    // makes 30.6 m too large for 16 bits, and a real that does not fit is no
    // integer at all; the wide value is then cut to 16 bits like every sum
    // here.
    const auto k = static_cast<std::int16_t>(static_cast<long>(std::trunc(m * MonthLength + 0.5L)));
    const auto n = static_cast<std::int16_t>(k + y / 4 + day);
    const long days = static_cast<long>(y) * 365 + DayCountBase;
    return static_cast<Real>(days) + static_cast<Real>(n) +
           (static_cast<Real>(hour) + (static_cast<Real>(minute) + second / 60.0L) / 60.0L) / 24.0L;
}

DayTime SplitDayTime(Real s) {
    DayTime time;
    const Real hours = s / 3600.0L;
    time.hour = static_cast<std::int16_t>(std::trunc(hours));
    const Real f = Frac(hours) * 60.0L;
    time.minute = static_cast<std::int16_t>(std::trunc(f));
    time.second = Frac(f) * 60.0L;
    if (time.second > 59.999L) {
        time.second = 0.0L;
        time.minute = static_cast<std::int16_t>(time.minute + 1);
    }
    if (time.minute > 59) {
        time.minute = static_cast<std::int16_t>(time.minute - 60);
        time.hour = static_cast<std::int16_t>(time.hour + 1);
    }
    return time;
}

CalendarDate MjdToCalendar(Mjd t) {
    CalendarDate date;
    const Real s = Frac(t) * SecondsPerDay;
    const long d = static_cast<long>(std::trunc(t)) - DayCountBase;
    const long q = static_cast<long>(std::trunc(static_cast<Real>(d) / CycleDivisor));
    const long r = d - CycleDays * q;
    const long yy = static_cast<long>(std::trunc(static_cast<Real>(r) / JulianYear));
    date.year = static_cast<std::int16_t>(4 * q + yy + 1900);
    if (r == CycleDays) {
        date.month = 2;
        date.day = 29;
    } else {
        const long r2 = r - 365 * yy;
        date.month = static_cast<std::int16_t>(std::trunc((static_cast<Real>(r2) - 0.5L) / MonthLength) + 3);
        date.day = static_cast<std::int16_t>(
            r2 - static_cast<long>(std::trunc(date.month * MonthLength - MonthOffset)));
        if (date.month > 12) {
            date.month = static_cast<std::int16_t>(date.month - 12);
            date.year = static_cast<std::int16_t>(date.year + 1);
        }
    }
    const DayTime time = SplitDayTime(s);
    date.hour = time.hour;
    date.minute = time.minute;
    date.second = time.second;
    return date;
}

Mjd UtcCalendarToMjd(std::int16_t day, std::int16_t month, std::int16_t year, std::int16_t hour,
                     std::int16_t minute, Real second) {
    const Mjd plain = CalendarToMjd(day, month, year, hour, minute, second);
    const long date = static_cast<long>(std::floor(CalendarToMjd(day, month, year, 0, 0, 0.0L)));
    if (!EndsWithLeapSecond(date)) return plain;
    const Real seconds = static_cast<Real>(hour) * 3600.0L + static_cast<Real>(minute) * 60.0L + second;
    return UtcFromDaySecond(date, seconds);
}

CalendarDate UtcToCalendar(Mjd utc) {
    const long day = UtcDay(utc);
    if (!EndsWithLeapSecond(day)) return MjdToCalendar(utc);
    CalendarDate date = MjdToCalendar(static_cast<Real>(day));
    const Real s = UtcSecondOfDay(utc);
    // The last minute of the day holds 61 seconds; the minutes before it
    // are those of any day.
    constexpr Real LastMinute = SecondsPerDay - 60.0L;
    if (s < LastMinute) {
        const DayTime time = SplitDayTime(s);
        date.hour = time.hour;
        date.minute = time.minute;
        date.second = time.second;
    } else if (s - LastMinute > 60.999L) {
        date.hour = 24;
        date.minute = 0;
        date.second = 0.0L;
    } else {
        date.hour = 23;
        date.minute = 59;
        date.second = s - LastMinute;
    }
    return date;
}

}  // namespace orbitlib
