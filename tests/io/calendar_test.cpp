// Calendar dates and MJD: the check values of the day count, the leap day,
// the carries of the time of day, and every day of the valid range against
// the civil calendar of the C++ standard library as an independent oracle.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "orbitlib/io/calendar.h"
#include "tests/support/check.h"

namespace {

using orbitlib::CalendarToMjd;
using orbitlib::MjdToCalendar;
using orbitlib::Real;
using orbitlib::SplitDayTime;
using orbitlib::CalendarDate;
using orbitlib::Mjd;
using orbitlib::UtcCalendarToMjd;
using orbitlib::UtcToCalendar;

// Day fractions of the forward conversion are sums of a few divisions:
// a few units of the last place of an extended real near 5e4 (7e-15 each).
constexpr Real MjdTolerance = 1e-12L;

struct ForwardCase {
    int day, month, year, hour, minute;
    Real second;
    Real mjd;
    const char* why;
};

TEST(CalendarToMjd, CheckValues) {
    const ForwardCase cases[] = {
        {1, 1, 1900, 0, 0, 0.0L, 15020.0L, "1 January 1900 0 h (before the March base, still right)"},
        {1, 3, 1900, 0, 0, 0.0L, 15079.0L, "1 March 1900 is day 1 of the count: 15078 + 1"},
        {28, 2, 1900, 0, 0, 0.0L, 15078.0L, "28 February 1900: 1900 is no leap year"},
        {1, 1, 2000, 0, 0, 0.0L, 51544.0L, "1 January 2000 0 h"},
        {1, 1, 0, 0, 0, 0.0L, 51544.0L, "two-digit year 0 is 2000"},
        {1, 1, 99, 0, 0, 0.0L, 51179.0L, "two-digit year 99 is 1999"},
        {1, 1, 84, 0, 0, 0.0L, 82225.0L, "two-digit year 84 is 2084"},
        {1, 1, 85, 0, 0, 0.0L, 46066.0L, "two-digit year 85 is 1985"},
        {29, 2, 2004, 0, 0, 0.0L, 53064.0L, "the leap day 29 February 2004"},
        {1, 3, 2004, 0, 0, 0.0L, 53065.0L, "the day after the leap day"},
        {1, 1, 2000, 18, 0, 0.0L, 51544.75L, "three quarters of a day"},
        {1, 1, 2000, 12, 0, 0.0L, 51544.5L, "J2000.0"},
        {1, 11, 2012, 0, 5, 30.0L, 56232.0L + 330.0L / 86400.0L, "minutes and seconds"},
        {28, 2, 2100, 0, 0, 0.0L, 88127.0L, "the last day of the valid range"},
    };
    for (const auto& c : cases) {
        EXPECT_VVD(CalendarToMjd(static_cast<std::int16_t>(c.day), static_cast<std::int16_t>(c.month),
                                 static_cast<std::int16_t>(c.year), static_cast<std::int16_t>(c.hour),
                                 static_cast<std::int16_t>(c.minute), c.second),
                   c.mjd, MjdTolerance, c.why);
    }
}

TEST(MjdToCalendar, LeapDayAndTimeOfDay) {
    const auto leap = MjdToCalendar(53064.0L);
    EXPECT_EQ(leap.day, 29);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.year, 2004);

    const auto before = MjdToCalendar(53063.0L);
    EXPECT_EQ(before.day, 28);
    EXPECT_EQ(before.month, 2);
    const auto after = MjdToCalendar(53065.0L);
    EXPECT_EQ(after.day, 1);
    EXPECT_EQ(after.month, 3);
    EXPECT_EQ(after.year, 2004);

    const auto evening = MjdToCalendar(51544.75L);
    EXPECT_EQ(evening.day, 1);
    EXPECT_EQ(evening.month, 1);
    EXPECT_EQ(evening.year, 2000);
    EXPECT_EQ(evening.hour, 18);
    EXPECT_EQ(evening.minute, 0);
    EXPECT_EQ(evening.second, 0.0L);

    // 0 h 5 min of an SP3 day: the fraction 300/86400 gives a few units of
    // the last place below 300 s, which the 59.999 s carry turns back into
    // 5 min 0 s.
    const auto fiveMinutes = MjdToCalendar(56232.0L + 300.0L / 86400.0L);
    EXPECT_EQ(fiveMinutes.hour, 0);
    EXPECT_EQ(fiveMinutes.minute, 5);
    EXPECT_EQ(fiveMinutes.second, 0.0L);
}

TEST(SplitDayTime, CarriesThroughMinutesIntoHours) {
    // Seconds come out of two fractional parts of quotients; 1e-9 s is far
    // below the 2-decimal print and far above the rounding (1e-15 s).
    const auto hour = SplitDayTime(3600.0L - 0.0005L);
    EXPECT_EQ(hour.hour, 1) << "half a millisecond less than one hour";
    EXPECT_EQ(hour.minute, 0);
    EXPECT_EQ(hour.second, 0.0L);

    const auto day = SplitDayTime(86400.0L - 0.0005L);
    EXPECT_EQ(day.hour, 24) << "no carry into the day";
    EXPECT_EQ(day.minute, 0);
    EXPECT_EQ(day.second, 0.0L);

    const auto plain = SplitDayTime(3661.5L);
    EXPECT_EQ(plain.hour, 1);
    EXPECT_EQ(plain.minute, 1);
    EXPECT_VVD(plain.second, 1.5L, 1e-9L, "1 h 1 min 1.5 s");

    const auto justBelow = SplitDayTime(59.998L);
    EXPECT_EQ(justBelow.minute, 0) << "59.998 s stays below the carry";
    EXPECT_VVD(justBelow.second, 59.998L, 1e-9L, "59.998 s");
}

// Every day from 1 March 1900 to 28 February 2100, both ways, against the
// proleptic Gregorian calendar of std::chrono (MJD 40587 is 1 January 1970).
TEST(CalendarConversions, EveryDayOfTheValidRangeAgainstTheCivilCalendar) {
    using namespace std::chrono;
    const sys_days first = year{1900} / March / 1;
    const sys_days last = year{2100} / February / 28;
    int failures = 0;
    for (sys_days d = first; d <= last && failures < 5; d += days{1}) {
        const year_month_day ymd{d};
        const long mjd = d.time_since_epoch().count() + 40587;
        const auto day = static_cast<std::int16_t>(static_cast<unsigned>(ymd.day()));
        const auto month = static_cast<std::int16_t>(static_cast<unsigned>(ymd.month()));
        const auto y = static_cast<std::int16_t>(static_cast<int>(ymd.year()));
        if (CalendarToMjd(day, month, y, 0, 0, 0.0L) != static_cast<Real>(mjd)) {
            ADD_FAILURE() << "CalendarToMjd of " << y << "-" << month << "-" << day << " is not " << mjd;
            ++failures;
        }
        const auto date = MjdToCalendar(static_cast<Real>(mjd) + 0.25L);
        if (date.day != day || date.month != month || date.year != y || date.hour != 6 || date.minute != 0) {
            ADD_FAILURE() << "MjdToCalendar of " << mjd << ".25 gives " << date.year << "-" << date.month << "-"
                          << date.day << " " << date.hour << ":" << date.minute;
            ++failures;
        }
    }
}

}  // namespace

// UTC dates of a day that ends with a leap second (2016-12-31, MJD 57753:
// 86401 s, its fraction counting them) and of the days around it, both
// ways: 23:59:60 has its own epoch below the next day and reads back as
// 23:59:60; a day without a leap second gives CalendarToMjd's epoch and
// MjdToCalendar's fields, to the bit.
TEST(UtcCalendar, TheLeapSecondBothWays) {
    struct Case {
        int day, month, year, hour, minute;
        Real second;
        Real mjd;
        const char* why;
    } cases[] = {
        {31, 12, 2016, 0, 0, 0.0L, 57753.0L, "0 h of the day that ends with the leap second"},
        {31, 12, 2016, 12, 0, 0.0L, 57753.0L + 43200.0L / 86401.0L, "noon: 43200 of its 86401 s"},
        {31, 12, 2016, 23, 59, 59.0L, 57753.0L + 86399.0L / 86401.0L, "23:59:59"},
        {31, 12, 2016, 23, 59, 60.0L, 57753.0L + 86400.0L / 86401.0L, "23:59:60, the leap second"},
        {31, 12, 2016, 23, 59, 60.5L, 57753.0L + 86400.5L / 86401.0L, "half-way through the leap second"},
        {1, 1, 2017, 0, 0, 0.0L, 57754.0L, "0 h after it"},
        {30, 6, 2012, 23, 59, 60.0L, 56108.0L + 86400.0L / 86401.0L, "the leap second of 2012-06-30"},
    };
    for (const Case& c : cases) {
        const auto d = static_cast<std::int16_t>(c.day), m = static_cast<std::int16_t>(c.month),
                   y = static_cast<std::int16_t>(c.year), h = static_cast<std::int16_t>(c.hour),
                   mi = static_cast<std::int16_t>(c.minute);
        const Mjd utc = UtcCalendarToMjd(d, m, y, h, mi, c.second);
        EXPECT_VVD(utc, c.mjd, 1e-15L, c.why);
        const CalendarDate back = UtcToCalendar(c.mjd);
        EXPECT_EQ((std::vector<int>{back.year, back.month, back.day, back.hour, back.minute}),
                  (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute}))
            << c.why;
        EXPECT_VVD(back.second, c.second, 1e-9L, c.why);
    }
    EXPECT_LT(UtcCalendarToMjd(31, 12, 2016, 23, 59, 60.999L), 57754.0L) << "the leap second precedes 0 h";
    // Days without a leap second: the plain conversions.
    for (const Mjd t : {57752.25L, 57754.0L + 1.0L / 3.0L, 56232.0L + 330.0L / 86400.0L})
        EXPECT_EQ(UtcToCalendar(t), MjdToCalendar(t));
    EXPECT_EQ(UtcCalendarToMjd(1, 11, 2012, 0, 5, 30.0L), CalendarToMjd(1, 11, 2012, 0, 5, 30.0L));
    EXPECT_EQ(UtcCalendarToMjd(30, 12, 2016, 23, 59, 59.0L), CalendarToMjd(30, 12, 2016, 23, 59, 59.0L));
}
