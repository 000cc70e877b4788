// The SP3 reader: the epochs and positions of one object in an SP3
// precise-orbit file, with the time system of its epochs; and the reader of
// the time grid of a settings file.  Both take the lines of a TextReader (a
// file or text in memory) and return values; xyz.tmp is written from them
// by positions_file.h.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/time_scales.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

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
// The number of epochs in line 1 of the file (the header's first line).
inline constexpr Column Sp3EpochCountField{33, 7};
// A coordinate of a position line is below this in magnitude, km: the
// largest number the 14 columns hold with 6 decimals.
inline constexpr Real Sp3CoordinateLimit = 1e7L;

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
// The line must name a moment of UTC: the second 60 is one only at 23:59 of
// a day that ends with a leap second (TAI - UTC one more on the next day),
// and it is the UTC epoch of that second (time_scales.h: the day's fraction
// counts 86401 s); the other seconds give the plain MJD of the fields.
//
// Given:
//   line  an SP3 line beginning with "* "
// Returned:
//   the epoch on the time scale of the file, or nothing when a field does not
//   hold an integer, a field is outside the dates of the calendar
//   conversions (year 1900-2099 or two-digit, month 1-12, day 1-31, hour
//   0-23, minute 0-59, second 0-60), the day is beyond the end of its month
//   (leap years counted), or the second 60 is no leap second
std::optional<Mjd> EpochLineToMjd(std::string_view line);

// EpochLineToUtc
// --------------
// The UTC epoch of an SP3 epoch line on the given time scale: on UTC (and
// GLO) the fields through UtcCalendarToMjd; on an atomic scale the whole
// seconds of the line are converted by AtomicToUtc and the UTC date and time
// are formed as UtcCalendarToMjd forms them (so a file relabelled to UTC
// gives the same bits).  On a day that ends with a leap second, 23:59:60
// included, the day's fraction counts 86401 s (time_scales.h).
//
// Given:
//   line   an SP3 line beginning with "* "
//   scale  the time scale of the file
// Returned:
//   the epoch, UTC, or nothing when EpochLineToMjd gives nothing, the scale
//   is atomic and the second is 60 (an atomic scale has no leap seconds),
//   or an atomic-scale epoch lies before 1972 (no whole-second TAI - UTC)
std::optional<Mjd> EpochLineToUtc(std::string_view line, const Sp3TimeScale& scale);

// One position line of the object in an SP3 file.
struct Sp3Position {
    std::string line;      // the line as read
    long lineNumber = 0;   // its line in the file (from 1)
    Vector3 position;      // X, Y, Z, km, in the terrestrial frame of the file
    // No usable position, no observation: X = Y = Z = 0 (the SP3 mark of a
    // missing position), a coordinate that holds a bad-value mark (0.000000
    // or 999999.999999), or a standard deviation that the accuracy exponents
    // (columns 62-63, 65-66, 68-69 of SP3-c/d) give as 99, too large to be
    // represented.
    bool missing = false;
    // For a missing position the console note that names the epoch, the
    // line and the reason ("note: no position at epoch ... skipped"); empty
    // otherwise.
    std::string note;
    // The flags of SP3-c/d: column 79 M (a manoeuvre of the satellite near
    // the epoch) and column 80 P (the position is a prediction, not fitted
    // to observations).
    bool manoeuvre = false;
    bool predicted = false;
};

// Columns of the accuracy exponents of X, Y and Z in an SP3-c/d position
// line, and the exponent that marks a standard deviation too large to be
// represented.
inline constexpr Column Sp3AccuracyX{62, 2};
inline constexpr Column Sp3AccuracyY{65, 2};
inline constexpr Column Sp3AccuracyZ{68, 2};
inline constexpr std::string_view Sp3UnusableAccuracy = "99";
// The columns of the manoeuvre and orbit-prediction flags.
inline constexpr std::size_t Sp3ManoeuvreColumn = 79;
inline constexpr std::size_t Sp3OrbitPredictionColumn = 80;
// The bad-value mark of a coordinate besides 0.000000 (the clock's mark,
// which some files carry in a coordinate as well), km.
inline constexpr Real Sp3BadCoordinate = 999999.999999L;

// One epoch line of an SP3 file, with the object's position line after it.
struct Sp3Epoch {
    std::string line;      // the epoch line as read
    long lineNumber = 0;   // its line in the file (from 1)
    Mjd utc = 0.0L;        // the epoch, UTC (EpochLineToUtc)
    std::optional<Sp3Position> position;  // none when no line holds the pattern
};

// What ReadSp3Positions returns.
struct Sp3Positions {
    std::string file;            // the file name of the messages
    Sp3TimeScale timeScale{};    // the time system of the epochs in the file
    // The console line that names the time system and where the header
    // states it, with UTC minus the scale at the first epoch on an atomic
    // scale ("time system of the epochs: GPS (line 13), converted to UTC:
    // UTC = GPS - 16 s at the first epoch").
    std::string timeScaleNote;
    std::vector<Sp3Epoch> epochs;  // in file order, every epoch line from the first
};

// What a caller is told while ReadSp3Positions reads, in file order, for
// work that must keep step with the reading (an echo, a check of its own
// that is to stop the reading at the epoch where it fails).  Each call
// gives the result as it stands; the defaults do nothing.
class Sp3Observer {
public:
    virtual ~Sp3Observer() = default;
    // The header is read: file, timeScale and timeScaleNote are set.
    virtual void TimeScaleRead(const Sp3Positions& /*positions*/) {}
    // An epoch line is read and converted, before the lines after it.
    virtual void EpochRead(const Sp3Epoch& /*epoch*/) {}
    // A line that holds the pattern, before its coordinates are read.
    virtual void PositionLineRead(std::string_view /*line*/) {}
    // The position of that line is read into epoch.position.
    virtual void PositionRead(const Sp3Epoch& /*epoch*/) {}
};

// ReadSp3Positions
// ----------------
// The epochs of an SP3 file and the position of one object at each.
//
// The header lines up to the first epoch line (a line beginning with "* ")
// give the time system: line 1 "#a" or "#b" GPS; "#c" or "#d" columns 10-12
// of the first "%c" line (Sp3TimeScales; the placeholder "ccc", or no such
// line, GPS).  From the first epoch line on, a line that holds the pattern
// is the position line of the epoch before it (an epoch line that holds
// the pattern too: the pattern test comes first); X, Y, Z are columns 5-18,
// 19-32 and 33-46.  An empty pattern holds no line.  Reading ends at the
// line "EOF" (Sp3EndLine) or at the end of the text.  A text that ends
// without the EOF line after fewer epochs than line 1 announces (columns
// 33-39, Sp3EpochCountField) is cut short and refused; without a count
// there, or with the EOF line, the epochs read are the file's.
//
// Given:
//   sp3       the SP3 file or text, at its first line; its Path() names it
//             in every message
//   pattern   the object's text in its position lines (e.g. "PE11"), as
//             it is to be found (the caller trims a settings line)
//   observer  told of each step as it is read, or null
// Returned:
//   the time system and every epoch, UTC, with the object's position
// Throws IoError: code 100 (read past end) for a text without an epoch line,
// and for a text cut short (naming its last line); code 106 (naming the
// file and the line) for a first line that is no SP3 header of version a
// to d, a time system of none of Sp3TimeScales, an epoch line whose date
// and time name no moment of the file's time scale (EpochLineToUtc: a day
// beyond its month, a second 60 that is no leap second of UTC or on an
// atomic scale, an atomic-scale epoch before 1972) or that ends before its
// whole second, a position line of the object that ends before the last
// column of Z (a cut line), a coordinate that is no number or of
// Sp3CoordinateLimit or more in magnitude, and a second line of one epoch
// that holds the pattern (two vehicles, or the position and the velocity
// line of one: the message names both lines); and what the observer throws.
Sp3Positions ReadSp3Positions(TextReader& sp3, std::string_view pattern, Sp3Observer* observer = nullptr);
// The same over a stream (text in memory), named name in the messages.
Sp3Positions ReadSp3Positions(std::istream& in, const std::string& name, std::string_view pattern);

// A time grid of the settings: its epochs run from begin by the step while
// they are not after end (with GridEndTolerance, positions_file.h).
struct TimeGrid {
    Mjd begin = 0.0L;    // UTC
    Mjd end = 0.0L;      // UTC
    int stepSeconds = 0; // s, at least 1
};

// ReadTimeGrid
// ------------
// The three settings lines of a time grid: begin as six integers (year
// month day hour minute second), end as six integers in the same order,
// and the step in whole seconds (16-bit integers; the rest of each line is
// ignored).  The second 23:59:60 of a leap second, and every second of its
// day, is the UTC epoch of a day of 86401 s, as an SP3 epoch.
//
// Given:
//   settings  the settings file or text, positioned before the begin line
// Returned:
//   begin and end (UTC MJD) and the step
// Throws IoError (code 106, naming the settings file and line) for a line
// without the expected integers, a date or time outside the ranges of
// EpochLineToMjd or that names no moment of UTC (a day beyond the end of
// its month, the second 60 but at 23:59 of a day that ends with a leap
// second), an end before the begin (the line of the end, naming the line
// of the begin), an end more than GridSpanLimit after the begin, and a step of
// zero or less; code 100 at the end of the settings.
// With system GPS the two moments are read in GPS time: a second 60 is
// refused (GPS time has no leap seconds), as is a date before 1980-01-06;
// begin and end are the UTC epochs of those moments (UTC = GPS - (TAI -
// UTC) + 19 s), formed as those of the GPS epoch lines of an SP3 file.
TimeGrid ReadTimeGrid(TextReader& settings, TimeSystem system = TimeSystem::Utc);
// The same over a stream (text in memory), named name in the messages.
TimeGrid ReadTimeGrid(std::istream& in, const std::string& name, TimeSystem system = TimeSystem::Utc);

}  // namespace orbitlib
