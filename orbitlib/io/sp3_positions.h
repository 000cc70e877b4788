// The observation input of both programs: the selected object's positions
// from SP3 precise-orbit files, with the Earth-orientation values of an ERP
// file beside every position, streamed into the scratch file xyz.tmp; and,
// for the position table, the epochs of a time grid with their
// Earth-orientation values.
//
// Layout A of xyz.tmp (positions), two header lines when the file is
// created, then per position: epoch (16, 10, UTC), X, Y, Z in km (14, 6 each),
// xp, yp in arcseconds (10, 6 each), UT1 - UTC in seconds (11, 7).
// Layout B (time grids), no header, per epoch: epoch (20, 10, UTC), xp, yp
// (12, 6 each), UT1 - UTC (13, 7).  Both are read back as blank-separated
// reals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orbitlib/core/vectors.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

// The scratch file of positions and grid epochs, in the working directory.
inline constexpr const char* PositionsFileName = "xyz.tmp";

// SP3 lines that this reader uses: epoch lines begin with "* "; position
// lines are the lines that contain the object pattern.
inline constexpr std::string_view Sp3EpochLineStart = "* ";
// The last line of an SP3 file (trailing blanks aside): nothing after it is
// read.
inline constexpr std::string_view Sp3EndLine = "EOF";
// Columns of an SP3 epoch line ("*  2012 11  1  0  5  0.00000000"); only
// the whole seconds are used.
inline constexpr Column Sp3EpochYear{4, 4};
inline constexpr Column Sp3EpochMonth{9, 2};
inline constexpr Column Sp3EpochDay{12, 2};
inline constexpr Column Sp3EpochHour{15, 2};
inline constexpr Column Sp3EpochMinute{18, 2};
inline constexpr Column Sp3EpochSecond{21, 2};
// Columns of the position of an SP3 position line, km.
inline constexpr Column Sp3PositionX{5, 14};
inline constexpr Column Sp3PositionY{19, 14};
inline constexpr Column Sp3PositionZ{33, 14};
// A coordinate of a position line is below this in magnitude, km: the
// largest number the 14 columns hold with 6 decimals.
inline constexpr Real Sp3CoordinateLimit = 1e7L;
// Characters of a position line echoed to the console.
inline constexpr std::size_t Sp3EchoLength = 75;

// The two header lines of layout A begin with these texts; the pattern and
// the SP3 file name follow between apostrophes.
inline constexpr std::string_view PositionsPatternHeader = "pattern in file to find object  '";
inline constexpr std::string_view PositionsFileHeader = "the first  file with  SP3 data  '";

// The end epoch of a time grid is written despite rounding when the running
// epoch exceeds it by no more than this, days (about 1 ms).
inline constexpr Real GridEndTolerance = 1e-08L;
// The longest span of a time grid, days: the positions of the table are
// integrated over at most a year, and a mistyped end year would otherwise
// fill the disk with grid epochs before anything could refuse them.
inline constexpr Real GridSpanLimit = 366.0L;

// The time system of the epochs of an SP3 file.  Versions c and d state it
// in columns 10-12 of the first line that begins with "%c"; versions a and b
// (first line "#a", "#b") have none and are in GPS time, and so is the
// placeholder "ccc".
inline constexpr std::string_view Sp3TimeSystemLineStart = "%c";
inline constexpr Column Sp3TimeSystemField{10, 3};
inline constexpr std::string_view Sp3TimeSystemPlaceholder = "ccc";

// A time scale of SP3 epochs.  An atomic scale runs at taiMinusScale whole
// seconds behind TAI and has no leap seconds: its epochs are converted to
// UTC by AtomicToUtc.  The others (UTC, and GLONASS time as the file
// states it) are taken as UTC as they stand.
struct Sp3TimeScale {
    std::string_view name;
    bool atomic;
    long taiMinusScale;  // s
};
inline constexpr Sp3TimeScale Sp3TimeScales[] = {
    {"GPS", true, 19}, {"GAL", true, 19}, {"QZS", true, 19}, {"IRN", true, 19},
    {"BDT", true, 33}, {"TAI", true, 0},  {"UTC", false, 0}, {"GLO", false, 0},
};

// An epoch 23:59:60 UTC (the leap second that an atomic-scale epoch can
// fall on) is held as this many days before 0 h of the next day: the last
// MJD below the next day that the 10 decimals of xyz.tmp write, so that it
// stays after 23:59:59 and before 0 h in the file too.  With the TAI - UTC
// of the day that the leap second ends it stands for 23:59:60 less
// 8.64 microseconds (a few centimetres of a satellite's path); it prints as
// 24 0 0.00 of that day.
inline constexpr Real LeapSecondEpochOffset = 1e-10L;

// FindSp3TimeScale
// ----------------
// The time scale of a time-system text of an SP3 header ("GPS", ...; the
// placeholder "ccc" is GPS), or nothing for any other text.
std::optional<Sp3TimeScale> FindSp3TimeScale(std::string_view text);

// EpochLineToMjd
// --------------
// The epoch of an SP3 epoch line: year (columns 4-7), month (9-10), day
// (12-13), hour (15-16), minute (18-19) and whole seconds (21-22) as 16-bit
// integers, through CalendarToMjd.  The fraction of the second is not used.
//
// Given:
//   line  an SP3 line beginning with "* "
// Returned:
//   the epoch on the time scale of the file, or nothing when a field does not
//   hold an integer or a field is outside the dates of the calendar
//   conversions (year 1900-2099 or two-digit, month 1-12, day 1-31, hour
//   0-23, minute 0-59, second 0-60)
std::optional<Mjd> EpochLineToMjd(std::string_view line);

// EpochLineToUtc
// --------------
// The UTC epoch of an SP3 epoch line on the given time scale: on UTC (and
// GLO) EpochLineToMjd; on an atomic scale the whole seconds of the line are
// converted by AtomicToUtc and the UTC date and time are formed as
// CalendarToMjd forms them (so a file relabelled to UTC gives the same
// bits).  The second 23:59:60 of a leap second is held as
// LeapSecondEpochOffset before the next day (see there).
//
// Given:
//   line   an SP3 line beginning with "* "
//   scale  the time scale of the file
// Returned:
//   the epoch, UTC, or nothing when EpochLineToMjd gives nothing or an
//   atomic-scale epoch lies before 1972 (no whole-second TAI - UTC)
std::optional<Mjd> EpochLineToUtc(std::string_view line, const Sp3TimeScale& scale);

// LoadSp3Positions
// ----------------
// Streams the positions of one object from one SP3 file into xyz.tmp:
//   1. ReadEarthOrientation(erpName), all lines of the file; a named ERP
//      file that cannot be used gets a warning line on the console, and its
//      values are 0;
//   2. the pattern and the SP3 name are trimmed (TrimField);
//   3. "pattern in file    '<pattern>'" and "file with  data    '<name>'" go
//      to the console, then to the report;
//   4. file number 1 creates xyz.tmp with the two header lines of layout A,
//      a later number appends to it;
//   5. the header lines up to the first epoch line give the time scale of
//      the epochs (line 1 "#a" or "#b": GPS; "#c" or "#d": the first "%c"
//      line, GPS when it holds "ccc" or when there is none); the console
//      gets one line that names it and, on an atomic scale, UTC minus that
//      scale at the first epoch;
//   6. from the first epoch line on, each epoch line is echoed to the console
//      as read with its UTC MJD (25, 10) (EpochLineToUtc); each following
//      line that contains the pattern is echoed (its first 75 characters), its X, Y, Z (columns 5-18,
//      19-32, 33-46, km) are read, and a layout-A line is appended with the
//      UTC epoch, X, Y, Z and the xp, yp and UT1 - UTC of the ERP table at
//      the epoch (EarthOrientationAt).
//      The pattern test comes first, so an epoch line that holds the pattern
//      is read as a position line too.  A second line of one epoch that
//      holds the pattern (two vehicles, or the position and the velocity
//      line of one) is refused.  A position of X = Y = Z = 0 (the SP3
//      mark of a missing position) is not written: a console note names the
//      epoch.  An empty pattern matches no line.  Reading ends at the line
//      "EOF" (Sp3EndLine) or at the end of the file.
//
// Given:
//   fileNumber     1 for the first SP3 file of a list, 2, 3, ... after it
//   pattern        the object pattern as read from the settings
//   sp3Name        the SP3 file name as read
//   erpName        the ERP file name as read
//   out            console and report
//   positionsPath  the scratch file (xyz.tmp)
// Throws IoError for a failed file operation, for an SP3 file without an
// epoch line (code 100, read past end), for a first line that is no SP3
// header of version a to d or a time system of none of Sp3TimeScales (code
// 106, with the file, the line and the text), for two lines of one epoch
// that hold the pattern (code 106, naming the epoch and both lines), and for
// an epoch or position field
// that does not convert (code 106, with the file and the line): a date or
// time outside the ranges of EpochLineToMjd, or a coordinate of
// Sp3CoordinateLimit or more in magnitude.  A field of a layout-A line after
// the first that fills its width gets one blank in front, so that it stays
// apart from the field before it.
// Returns the number of positions written to xyz.tmp.
long LoadSp3Positions(int fileNumber, std::string_view pattern, std::string_view sp3Name,
                      std::string_view erpName, const OutputContext& out,
                      const std::string& positionsPath = PositionsFileName);

// WriteOrientationGrid
// --------------------
// Writes the epochs of one time grid with their Earth-orientation values
// into xyz.tmp (layout B):
//   1. ReadEarthOrientation(erpName) (with the warning of LoadSp3Positions),
//      all lines of the file;
//   2. from the settings, three lines: begin as six integers (year month day
//      hour minute second), end as six integers in the same order, and the
//      step in whole seconds (16-bit integers; the rest of each line is
//      ignored);
//   3. grid number 1 creates xyz.tmp, a later number appends to it;
//   4. t = begin; repeat: a layout-B line with t and the xp, yp and
//      UT1 - UTC of the ERP table at t (EarthOrientationAt);
//      t = t + step/86400; until t > end + 1e-08 day.
// At least one line is written; begin = end gives exactly one.
//
// Given:
//   settings       the open settings file, positioned before the begin line
//   gridNumber     1 for the first grid, 2, 3, ... after it
//   erpName        the ERP file name as read
//   out            console (for the ERP warning); nothing goes to the report
//   positionsPath  the scratch file (xyz.tmp)
// The second 23:59:60 of a leap second is held as LeapSecondEpochOffset
// before the next day, as an SP3 epoch.
//
// Throws IoError for a failed file operation, for a settings line without
// the expected integers or with a date or time outside the ranges of
// EpochLineToMjd or that names no moment of UTC (a day beyond the end of
// its month, the second 60 but at 23:59 of a day that ends with a leap
// second), for an end more than GridSpanLimit after the begin, and for
// a step of zero or less (code 106, naming the settings file and line).  Fields after the first are kept apart as in
// LoadSp3Positions.
void WriteOrientationGrid(TextReader& settings, int gridNumber, std::string_view erpName,
                          const OutputContext& out, const std::string& positionsPath = PositionsFileName);

}  // namespace orbitlib
