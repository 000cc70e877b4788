// The reader of an IGS Earth-rotation-parameter (ERP) file (the ultra-rapid
// and the weekly "version 2" layout): pole coordinates, UT1 - UTC and the
// excess length of day of every data line, read from a file or text in
// memory into the Earth-orientation table of frames (EarthOrientation, whose
// values at an epoch EarthOrientationAt gives).
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/earth_orientation.h"
#include "orbitlib/io/text_file.h"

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

// The largest departure of the change of UT1 - UTC from one data line to
// the next from what the Earth and UTC allow: the leap seconds between the
// two dates (TAI - UTC at each) plus minus the mean LOD of the two lines
// times the days between them.  A table as published departs by
// milliseconds (the LOD changes slowly between lines; a leap second is a
// step of exactly 1 s), a damaged one by about a whole second (a leap
// second missing or given twice, a sign lost): half a second lies far from
// both.
inline constexpr Real ErpLimitUt1Step = 0.5L;  // s

// Values taken more than this many days from the nearest data line (an ERP
// file of other days than the SP3 file's) get a warning: the pole and
// UT1 - UTC drift by metres at the satellites within days.
inline constexpr Real ErpDistanceWarning = 3.0L;  // days

// ReadEarthOrientation
// --------------------
// The data lines of an ERP file.  The units line is the first line that
// contains ErpUnitsMarker; every later line that is not blank is a data
// line, whose first five blank-separated fields are the reference date (a
// real, MJD, UTC) and xp, yp, UT1 - UTC and LOD (32-bit integers, scaled by
// ErpPoleScale and ErpTimeScale).  The pole is kept in radians (the
// arcseconds of the file times ArcsecondToRadian), the unit of the library:
// this is the one place where the arcseconds of the ERP files are
// converted.  Of a line longer than MaxLineLength only the first part is
// read.
//
// Given:
//   file  the ERP file or text, at its first line; its Path() names it in
//         the messages and in `file` of the result.  The reader closes it.
// Returned:
//   the data lines in file order, with their lines in the file, and
//   found = true; or found = false, no lines and the reason in `problem` for
//   a text without a units line, without a data line after it, or whose
//   first data line does not hold the five numbers or a date of
//   ErpFirstDate..ErpLastDate (not an error: the caller warns and takes 0)
// Throws IoError (code 106, naming the file and the line) for a later data
// line that does not hold the five numbers or a date of that range, whose
// date is not after the date of the line before (lines out of time order,
// two lines of one date), or (the first line included) with a value beyond
// the bounds of the Earth (ErpLimitUt1MinusUtc, ErpLimitPole, ErpLimitLod),
// or whose UT1 - UTC departs by more than ErpLimitUt1Step from that of the
// line before carried with their LOD and the leap seconds between their
// dates (a jump of UT1 - UTC that no leap second explains); and for a
// failure while reading.
EarthOrientation ReadEarthOrientation(TextReader& file);
// The same over a stream (text in memory), named name in the messages.
EarthOrientation ReadEarthOrientation(std::istream& in, const std::string& name);

// ReadEarthOrientation (by the name of a settings line)
// --------------------
// The ERP file named by a settings line (TrimField, OpenNamedFile) read as
// above.  A blank name gives found = false with an empty problem; a file
// that cannot be opened gives found = false with the reason of the open in
// problem.
//
// Given:
//   erpName  the ERP file name as read from the settings
EarthOrientation ReadEarthOrientation(std::string_view erpName);

// MergeEarthOrientation
// ---------------------
// One table of the data lines of several tables (the ERP files of a
// fitting list), in date order; of two lines of one date the one of the
// table given first.  Tables not found give no lines; with no line at all
// the result is not found (xp, yp and UT1 - UTC 0).  Its file is that of
// the first table found.
EarthOrientation MergeEarthOrientation(const std::vector<EarthOrientation>& tables);

}  // namespace orbitlib
