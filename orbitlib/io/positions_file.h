// The scratch file xyz.tmp of both programs: the selected object's
// positions from SP3 files, with the Earth-orientation values of an ERP file
// beside every position, and, for the position table, the epochs of a time
// grid with their Earth-orientation values.  These functions open the files
// by the names of the settings, read them with the readers of
// sp3_positions.h and earth_orientation.h, echo them on the console and
// append to xyz.tmp.
//
// Layout A of xyz.tmp (positions), two header lines when the file is
// created, then per position: epoch (16, 10, UTC), X, Y, Z in km (14, 6 each),
// xp, yp in arcseconds (10, 6 each), UT1 - UTC in seconds (11, 7).
// Layout B (time grids), no header, per epoch: epoch (20, 10, UTC), xp, yp
// (12, 6 each), UT1 - UTC (13, 7).  Both are read back as blank-separated
// reals.  A field of a line after the first that fills its width gets one
// blank in front, so that it stays apart from the field before it.
#pragma once

#include <string>
#include <string_view>

#include "orbitlib/core/vectors.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/frames/earth_orientation.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/sp3_positions.h"
#include "orbitlib/io/text_file.h"

namespace orbitlib {

// The scratch file of positions and grid epochs, in the working directory.
inline constexpr const char* PositionsFileName = "xyz.tmp";

// The two header lines of layout A begin with these texts; the pattern and
// the SP3 file name follow between apostrophes.
inline constexpr std::string_view PositionsPatternHeader = "pattern in file to find object  '";
inline constexpr std::string_view PositionsFileHeader = "the first  file with  SP3 data  '";

// Characters of a position line echoed to the console.
inline constexpr std::size_t Sp3EchoLength = 75;

// The end epoch of a time grid is written despite rounding when the running
// epoch exceeds it by no more than this, days (about 1 ms).
inline constexpr Real GridEndTolerance = 1e-08L;

// How the flags of the positions of a fitting file are taken.
struct FittingFlags {
    bool fitPredicted = false;  // given: fit the positions flagged as predictions
    // Returned: the first position flagged as a manoeuvre ("epoch
    // 2012 11  1  8 20  0.00000000 (M in column 79 of line 123 of 'x.sp3')"),
    // empty when none is.
    std::string manoeuvre;
};

// LoadSp3Positions
// ----------------
// The positions of one object in one SP3 file (ReadSp3Positions), appended
// to xyz.tmp in layout A with the xp, yp and UT1 - UTC of the ERP table at
// each epoch (ReadEarthOrientation, EarthOrientationAt).
//
// The console gets, in this order: a warning when a named ERP file cannot
// be used (its values are then 0); "pattern in file    '<pattern>'" and
// "file with  data    '<name>'" (then the same two lines in the report);
// the time system of the epochs (Sp3Positions::timeScaleNote); each epoch
// line as read with its UTC MJD (25, 10); the first Sp3EchoLength characters
// of each position line; the note of a missing position (X = Y = Z = 0,
// which is not written); and at the end a warning when an ERP value was
// taken more than ErpDistanceWarning days from its data line.
//
// Given:
//   fileNumber     1 for the first SP3 file of a list (creates xyz.tmp with
//                  the two header lines of layout A), 2, 3, ... (appends)
//   pattern        the object pattern as read from the settings (TrimField)
//   sp3Name        the SP3 file name as read (TrimField, OpenNamedFile)
//   erpName        the ERP file name as read
//   out            console and report
//   positionsPath  the scratch file (xyz.tmp)
// Returned:
//   the positions written to xyz.tmp as observations, in file order, with
//   their values as read: the UTC epoch, the position (km, TRS), xp and yp
//   (radians) and UT1 - UTC (s) of the table at the epoch
// Throws IoError for a failed file operation, for what ReadSp3Positions and
// ReadEarthOrientation refuse, and (code 106, naming the ERP file and the
// data line) for a UT1 - UTC carried to an epoch beyond ErpLimitUt1MinusUtc;
// the console then holds the echo up to the epoch or line refused.
//   fitting        for a fitting file (null: any other): positions flagged
//                  as predictions (column 80 P) are left out with a console
//                  note unless fitPredicted, and the first position flagged
//                  as a manoeuvre (column 79 M) is named in manoeuvre
Observations LoadSp3Positions(int fileNumber, std::string_view pattern, std::string_view sp3Name,
                              std::string_view erpName, const OutputContext& out,
                              const std::string& positionsPath = PositionsFileName,
                              struct FittingFlags* fitting = nullptr);

// ReadSp3Observations
// -------------------
// The observations of one object in one SP3 file as LoadSp3Positions forms
// them (the same checks of the Earth orientation), without echo and without
// xyz.tmp.
//
// Given:
//   sp3          the SP3 file or its text, at its first line
//   pattern      the object pattern, as given
//   orientation  the ERP table (a table not found gives 0 everywhere)
// Returned:
//   the observations in file order; warning, when not null, gets the
//   warning of a value taken far from its data line (empty when none)
// Throws IoError as LoadSp3Positions.
Observations ReadSp3Observations(TextReader& sp3, std::string_view pattern, const EarthOrientation& orientation,
                                 std::string* warning = nullptr);

// WriteOrientationGrid
// --------------------
// The epochs of one time grid of the settings (ReadTimeGrid), appended to
// xyz.tmp in layout B with the xp, yp and UT1 - UTC of the ERP table at
// each (EarthOrientationAt): the epochs begin + k steps of elapsed time
// (counted on the UtcClock of the begin, so a leap second is one second of
// a step; without one, begin + k step/86400 in UTC, one rounding each) up
// to end + GridEndTolerance; at least one line, begin = end gives one.
//
// Given:
//   settings       the open settings file, positioned before the begin line
//   gridNumber     1 for the first grid (creates xyz.tmp), 2, 3, ... (appends)
//   erpName        the ERP file name as read
//   out            console (the ERP warnings of LoadSp3Positions); nothing
//                  goes to the report
//   positionsPath  the scratch file (xyz.tmp)
//   system         the scale of the grid's begin and end lines (ReadTimeGrid);
//                  the epochs returned and written are UTC either way
// Returned:
//   the epochs of the lines written and the epochs the lines name (UTC,
//   the same: begin + k steps), each with the Earth orientation at it as
//   computed (xp, yp in radians)
// Throws IoError for a failed file operation, for what ReadEarthOrientation
// and ReadTimeGrid refuse, and for a UT1 - UTC carried beyond
// ErpLimitUt1MinusUtc as in LoadSp3Positions.
struct GridEpochs {
    std::vector<OrientedEpoch> written;  // as xyz.tmp's lines were formed
    std::vector<OrientedEpoch> named;    // the epochs of the grid itself
};
GridEpochs WriteOrientationGrid(TextReader& settings, int gridNumber, std::string_view erpName,
                                const OutputContext& out, const std::string& positionsPath = PositionsFileName,
                                TimeSystem system = TimeSystem::Utc);

}  // namespace orbitlib
