// The reader of an IGS Earth-rotation-parameter (ERP) file: its data lines
// into the Earth-orientation table of frames (EarthOrientation, whose values
// at an epoch EarthOrientationAt gives).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/earth_orientation.h"

namespace orbitlib {

// The text by which the units line of the ERP header is found.  Both the
// ultra-rapid layout, whose units line reads "(10**-6")", and the weekly
// "version 2" layout, whose units line has no parentheses, contain it.
inline constexpr std::string_view ErpUnitsMarker = "10**-6\"";

// Scale of the pole coordinates (10^-6 arcsecond) and of UT1 - UTC and LOD
// (10^-7 s and 10^-7 s per day) in the data lines.
inline constexpr Real ErpPoleScale = 1e-06L;
inline constexpr Real ErpTimeScale = 1e-07L;

// The reference dates that a data line may give: 1 January 1900 and
// 31 December 2099, MJD (the dates of the calendar conversions).  A date
// outside makes the line unusable like a field that is no number.
inline constexpr Real ErpFirstDate = 15020.0L;
inline constexpr Real ErpLastDate = 88068.0L;

// Bounds of what the Earth can do: a data line, or a value carried from one
// to an epoch, beyond them is no Earth orientation but a damaged or
// misread file.  UTC is kept within 0.9 s of UT1 by its leap seconds; the
// pole wanders within a fraction of an arcsecond; the length of day departs
// from 86400 s by a few milliseconds.
inline constexpr Real ErpLimitUt1MinusUtc = 0.9L;  // s
inline constexpr Real ErpLimitPole = 2.0L;         // arcseconds, each of xp and yp
inline constexpr Real ErpLimitLod = 0.01L;         // s per day

// Values taken more than this many days from the nearest data line (an ERP
// file of other days than the SP3 file's) get a warning: the pole and
// UT1 - UTC drift by metres at the satellites within days.
inline constexpr Real ErpDistanceWarning = 3.0L;  // days

// ReadEarthOrientation
// --------------------
// The data lines of an ERP file: the name is trimmed (TrimField); the file
// is read up to the first line that contains 10**-6" (the units line); every
// later line that is not blank is a data line, whose first five
// blank-separated fields are the reference date (a real, MJD) and xp, yp,
// UT1 - UTC and LOD (32-bit integers).  xp and yp are scaled by 1e-06
// (arcseconds), UT1 - UTC and LOD by 1e-07 (seconds, seconds per day).
//
// A file that cannot be opened, that has no units line, that ends before a
// data line, or whose first data line does not hold the five numbers (or
// gives a date outside ErpFirstDate..ErpLastDate) gives found = false with
// no lines and the reason in problem; it is not an error.  A later data line
// that does not hold the five numbers or a date of that range, or whose date
// is not after the date of the line before (lines out of time order, two
// lines of one date), is an IoError (code 106, naming the file and the line),
// and so is a data line of any number beyond the bounds of the Earth
// (|UT1 - UTC| > ErpLimitUt1MinusUtc, |xp| or |yp| > ErpLimitPole, |LOD| >
// ErpLimitLod), the first included, and a failure while reading or closing
// a file that did open.  Every line's number in the file is kept in
// `fileLines` of the result, for the messages of later checks.
//
// Given:
//   erpName  the ERP file name as read from the settings
// Returned:
//   the data lines, or found = false
EarthOrientation ReadEarthOrientation(std::string_view erpName);

}  // namespace orbitlib
