// What the prediction (kovarin) and the restoration (tessoma) write alike:
// the texts of their epochs in the tables and in the messages.
//
// Header-only, so that the test programs that build one program's stage
// source into themselves need nothing more of apps/common.
#pragma once

#include <cstdio>
#include <iterator>
#include <string>

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/calendar.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/format.h"

namespace orbitapp {

using orbitlib::Mjd;

// Width and decimals of a field of a table line.
struct TableField {
    int width;
    int decimals;  // -1 for an integer
};

// The date and time fields that begin a line of the comparison table and of
// the restoration table.
inline constexpr TableField DateTimeFields[] = {
    {5, -1},  // year
    {3, -1},  // month
    {3, -1},  // day
    {4, -1},  // hour
    {3, -1},  // minute
    {6, 2},   // second
};
static_assert(std::size(DateTimeFields) == 6, "year, month, day, hour, minute, second");

// DateTimeText
// ------------
// The date and time fields of a table line: year (5), month (3), day (3),
// hour (4), minute (3) and second (6, 2) of UtcToCalendar(t) (23:59:60 in a
// leap second).
//
// Given:
//   t  epoch, Mjd (UTC)
// Returned:
//   24 characters (more only for a field that does not fit)
inline std::string DateTimeText(Mjd t) {
    using orbitlib::Integer;
    const orbitlib::CalendarDate date = orbitlib::UtcToCalendar(t);
    const auto& f = DateTimeFields;
    return Integer(date.year, f[0].width) + Integer(date.month, f[1].width) + Integer(date.day, f[2].width) +
           Integer(date.hour, f[3].width) + Integer(date.minute, f[4].width) +
           orbitlib::Fixed(date.second, f[5].width, f[5].decimals);
}

// The date and time fields of a UTC epoch labelled on the scale system:
// DateTimeText(t) for UTC; for GPS time the fields of its GPS epoch rounded
// to the millisecond (RoundToMillisecond, the epoch of the SP3 and CSV
// rows), which has no 23:59:60: the classic model's table epochs, rounded
// to 1e-10 day in xyz.tmp, would otherwise read 24 h 0 min 0 s a few
// microseconds before a midnight of GPS time.
inline std::string DateTimeText(Mjd t, orbitlib::TimeSystem system) {
    if (system == orbitlib::TimeSystem::Utc) return DateTimeText(t);
    using orbitlib::Integer;
    const orbitlib::MillisecondEpoch e = orbitlib::RoundToMillisecond(t, system);
    const auto& f = DateTimeFields;
    return Integer(e.year, f[0].width) + Integer(e.month, f[1].width) + Integer(e.day, f[2].width) +
           Integer(e.hour, f[3].width) + Integer(e.minute, f[4].width) +
           orbitlib::Fixed(static_cast<orbitlib::Real>(e.millisecond) / 1000.0L, f[5].width, f[5].decimals);
}

// The report's line under the heading of a table whose epochs are GPS time
// (a UTC table has none, as it always had).
inline constexpr const char* GpsTimeTableLine = " epochs in GPS time: GPS = UTC + (TAI - UTC) - 19 s, no leap seconds";

// ShowEpoch
// ---------
// An epoch in a message: "2012-11-02 00:05:00.00 (MJD 56233.0034722222)".
//
// Given:
//   t  epoch, Mjd (UTC)
// Returned:
//   the calendar date and time of UtcToCalendar(t), then the Mjd
inline std::string ShowEpoch(Mjd t) {
    const orbitlib::CalendarDate d = orbitlib::UtcToCalendar(t);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%05.2Lf (MJD %.10Lf)", int(d.year),
                  int(d.month), int(d.day), int(d.hour), int(d.minute), d.second, t);
    return buffer;
}

// ShowEpoch on the scale system: for UTC the text above; for GPS time the
// GPS date and time first, then the UTC text it stands for:
// "2020-03-01 00:00:00.00 GPS (2020-02-29 23:59:42.00 UTC, MJD 58908.9997916667)".
inline std::string ShowEpoch(Mjd t, orbitlib::TimeSystem system) {
    if (system == orbitlib::TimeSystem::Utc) return ShowEpoch(t);
    const std::string utc = ShowEpoch(t);
    const std::size_t mjd = utc.find(" (MJD ");
    const orbitlib::MillisecondEpoch e = orbitlib::RoundToMillisecond(t, system);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%05.2f", e.year, e.month, e.day, e.hour, e.minute,
                  e.millisecond / 1000.0);
    return std::string(buffer) + " GPS (" + utc.substr(0, mjd) + " UTC, " + utc.substr(mjd + 2);
}

}  // namespace orbitapp
