// The Earth-orientation table of an IGS Earth-rotation-parameter (ERP)
// file as values: pole coordinates, UT1 - UTC and the excess length of day of
// every data line, and their values at an epoch.  Reading the file is the
// business of io (ReadEarthOrientation); the force model and the rotations
// of the observations use the table and its interpolation.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// The values of one ERP data line.
struct EarthOrientationLine {
    Mjd referenceDate = 0.0L;  // the date of the data line (UTC)
    Real xp = 0.0L;            // pole x, radians
    Real yp = 0.0L;            // pole y, radians
    Real ut1MinusUtc = 0.0L;   // UT1 - UTC at referenceDate, seconds
    Real lengthOfDay = 0.0L;   // excess length of day, seconds per day
};

// The data lines of one ERP file, in time order.  When found is false there
// are none, and every value at an epoch is 0.
struct EarthOrientation {
    std::vector<EarthOrientationLine> lines;
    std::vector<long> fileLines;  // the line of the file of each data line
    std::string file;             // the file name (trimmed)
    bool found = false;  // true when at least the first data line converted
    // Why a named file was not used ("file not found", "no units line ..."),
    // for the warning of the caller; empty when found or when no file name
    // was given (a blank settings line).
    std::string problem;
};

// The Earth-orientation values at one epoch.
struct OrientationValues {
    Real xp = 0.0L;           // pole x, radians
    Real yp = 0.0L;           // pole y, radians
    Real ut1MinusUtc = 0.0L;  // seconds, at the epoch
    // The rate of UT1 - UTC at the epoch, s per s, without the steps of
    // leap seconds: the slope of the interpolation (of UT1 - TAI across a
    // leap second), beyond the table minus the LOD of its line per day.
    Real ut1Rate = 0.0L;
    // Days from the epoch to the nearest data line, and that line's index
    // in the table (0 and 0 when the file was not found).
    Real distance = 0.0L;
    std::size_t nearest = 0;
};

// EarthOrientationAt
// ------------------
// xp, yp and UT1 - UTC at an epoch:
//   - between the dates of two data lines (the first at or before the epoch,
//     the next after it), linear interpolation of xp, yp and UT1 - UTC; when
//     TAI - UTC differs at the two dates (a leap second between them),
//     UT1 - TAI is interpolated and TAI - UTC at the epoch added back;
//   - at or after the last date, or before the first, the pole of that
//     line, and UT1 - UTC carried from it with its LOD:
//     UT1-UTC(line) - (epoch - date) LOD, plus the leap seconds between the
//     line's date and the epoch (TAI - UTC at the epoch less at the date).
// So a file of one line gives the values of that line at every epoch, with
// UT1 - UTC carried by its LOD; at the date of a line the values are those
// of the line exactly.  Every value is 0 when the file was not found.
//
// Given:
//   orientation  the data lines of the table
//   utc          the epoch, UTC
// Returned:
//   xp, yp (radians) and UT1 - UTC (seconds) at the epoch, with the days
//   to the nearest line
OrientationValues EarthOrientationAt(const EarthOrientation& orientation, Mjd utc);

}  // namespace orbitlib
