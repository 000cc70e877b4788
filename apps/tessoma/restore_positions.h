// The restoration of the improved orbit on tessoma's time grids and its
// table of positions in the celestial (CRS) and terrestrial (TRS) frames;
// and the check that the grids run forward from the fit epoch, which the
// single forward integration of the table needs.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/common/table_text.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/determination/prediction.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/positions_file.h"

namespace tessoma {

using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;

// Heading of the table in the report.
inline constexpr const char* RestorationHeading = " to restore positions of the selected object";
// The header line of the table: the date and time fields (24 characters),
// then the CRS and the TRS triple (44 characters each).
inline constexpr std::string_view DateTimeHeader = "    y  m  d   h  m  s   ";
inline constexpr std::string_view CrsHeader = "     X(km) (CRS)   Y(km) (CRS)   Z(km) (CRS)";
inline constexpr std::string_view TrsHeader = "     X(km) (TRS)   Y(km) (TRS)   Z(km) (TRS)";

// Widths of the fields of a table line: the date and time fields that the
// comparison table of kovarin begins with too, then the position triples.
using orbitapp::DateTimeFields;
using orbitapp::TableField;
inline constexpr TableField PositionFields[] = {
    {16, 6},  // X, km
    {14, 6},  // Y, km
    {14, 6},  // Z, km
};
static_assert(std::size(PositionFields) == 3, "X, Y, Z");
static_assert(DateTimeHeader.size() == 5 + 3 + 3 + 4 + 3 + 6, "the header spans the date and time fields");
static_assert(CrsHeader.size() == 16 + 14 + 14 && TrsHeader.size() == 16 + 14 + 14,
              "the header spans each position triple");

// What the table held.
struct RestorationSummary {
    long lines = 0;  // table lines written (one per grid epoch)
    long steps = 0;  // integration steps of 600 s taken
};

// DateTimeText: the date and time fields of a table line (apps/common).
using orbitapp::DateTimeText;

// PositionText
// ------------
// A position triple of a table line: X (16, 6), Y (14, 6), Z (14, 6).
//
// Given:
//   p  position, km
// Returned:
//   44 characters (more only for a coordinate that does not fit)
std::string PositionText(const Vector3& p);

// WriteTableLine
// --------------
// One epoch of the table: to the console the date and time fields and the
// TRS triple, then to the report the date and time fields, the CRS triple
// and the TRS triple.
//
// Given:
//   utc  epoch, Mjd (UTC)
//   crs  position, km, CRS
//   trs  position, km, TRS
//   out  console and report
//   system  the scale of the date and time fields (UTC, or GPS time)
void WriteTableLine(Mjd utc, const Vector3& crs, const Vector3& trs, const orbitlib::OutputContext& out,
                    orbitlib::TimeSystem system = orbitlib::TimeSystem::Utc);

// RestorePositions
// ----------------
// The table of the improved orbit at the grid epochs:
//   1. report: an empty line, RestorationHeading (in GPS time followed by
//      GpsTimeTableLine), an empty line, the header line (DateTimeHeader,
//      CrsHeader, TrsHeader) and an empty line;
//   2. one forward propagation of the improved orbit (PredictOrbit) serves
//      the epochs as the model takes them (ValuesForModel: for the classic
//      model the epochs and Earth orientation of xyz.tmp's lines); at each
//      the CRS position and its TRS position (CrsToTrs with the epoch's
//      pole and UT1 - UTC) go to WriteTableLine;
//   3. xyz.tmp, which holds the grid epochs for whoever looks at it, is
//      deleted.
// Every epoch gets its line.  An epoch that lies less than 1e-8 day after
// the end of a step does not make the integration step, so it is served by
// the step that ends just before it, at an offset of up to 600.000864 s: a
// slight extrapolation of the step polynomial, as the prediction and the
// partial derivatives take it for the same window.
//
// The points (for the SP3 and CSV files) hold the state at the epoch they
// name, the grid epoch as computed with its own Earth orientation: for the
// classic model a second evaluation of the same step beside the table's
// row at the epoch of xyz.tmp; for the precise model the row's own.
//
// Given:
//   determination  the orbit determination of the run
//   epochs         the grid epochs (UTC) with their Earth orientation, as
//                  named, in non-decreasing order from the fit epoch
//                  (GridOrder checks this)
//   written        the same epochs as xyz.tmp's lines were formed (empty:
//                  the named ones); the classic model's table takes these
//                  (TableEpochs)
//   out            console and report
//   positionsPath  xyz.tmp, deleted at the end
//   points         when not null, gets per table line the epoch and the
//                  CRS and TRS state (the TRS velocity relative to the Earth)
//   onEpoch        when set, called after each line with the count of
//                  lines so far and the epoch (UTC)
//   system         the scale of the table's date and time fields
//   headStart      the table's first stretch integrated ahead (may be
//                  null; PredictionOptions::headStart)
// Returned:
//   the number of lines and the steps taken
// The time-only work of the propagation and the rotations of the grid
// epochs are computed ahead on the run's pool; the table is the same bits
// on any number of threads.
// Throws OrbitDomainError from the propagation and IoError from the outputs.
RestorationSummary RestorePositions(const orbitlib::OrbitDetermination& determination,
                                    const std::vector<orbitlib::OrientedEpoch>& epochs,
                                    const std::vector<orbitlib::OrientedEpoch>& written,
                                    const orbitlib::OutputContext& out,
                                    const std::string& positionsPath = orbitlib::PositionsFileName,
                                    std::vector<orbitlib::EphemerisPoint>* points = nullptr,
                                    const std::function<void(long, Mjd)>& onEpoch = {},
                                    orbitlib::TimeSystem system = orbitlib::TimeSystem::Utc,
                                    orbitlib::PredictionHeadStart* headStart = nullptr);

// TableEpochs
// -----------
// The epochs of the table's rows as the model takes them: for the classic
// model those of xyz.tmp's lines (written, rounded as the file holds them;
// the named ones when none are given), for the precise model the named ones.
std::vector<orbitlib::OrientedEpoch> TableEpochs(const orbitlib::OrbitDetermination& determination,
                                                 const std::vector<orbitlib::OrientedEpoch>& named,
                                                 const std::vector<orbitlib::OrientedEpoch>& written);

// A grid that the forward integration of the table cannot serve: an epoch
// before the fit epoch, or before the epochs of the grids listed above it.
class GridEpochError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GridOrder
// ---------
// The epochs of the grids, checked grid by grid as WriteOrientationGrid
// appends them to xyz.tmp, before anything of the table is written.  The
// table is one integration that only moves forward from the fit epoch, so
// every epoch must be at or after the fit epoch and at or after the epoch
// above it (a grid may begin where the one before it ended).
class GridOrder {
public:
    // CheckGrid
    // ---------
    // Checks each epoch of grid gridNumber, as the table will take it.
    //
    // Given:
    //   epochs      the grid's epochs, UTC
    //   gridNumber  1, 2, ... in the order of the settings
    //   fitEpoch    the start of the integration, UTC
    //   origin      where the grid was read, for the message
    //               (e.g. "tessoma.ini, line 9")
    //   system      the scale the message shows the epochs in first (for
    //               GPS time with their UTC beside)
    // Throws GridEpochError naming the grid, its origin, the epoch and the
    // epoch it precedes.
    void CheckGrid(const std::vector<orbitlib::OrientedEpoch>& epochs, int gridNumber, Mjd fitEpoch,
                   const std::string& origin, orbitlib::TimeSystem system = orbitlib::TimeSystem::Utc);

private:
    int lastGrid_ = 0;       // the grid of lastEpoch_
    Mjd lastEpoch_ = 0.0L;   // the last epoch checked, UTC
};

}  // namespace tessoma
