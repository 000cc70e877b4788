// Files for other tools, written from the values of a run: the restored
// orbit as an SP3 file (version d) and as a CSV table, the comparison of a
// prediction with observed positions and the fit residuals as CSV tables.  The
// epochs passed in are UTC; the files label them in UTC (the default) or in
// GPS time (TimeSystem).  Each text is the whole file, written by
// WriteLinesFile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/fit/improve.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

// One epoch of the restored orbit.
struct EphemerisPoint {
    Mjd epoch = 0.0L;      // UTC
    PositionVelocity crs;  // km, km/s
    PositionVelocity trs;  // km, km/s
};

// One epoch of a comparison of predicted with observed positions.
struct ComparisonPoint {
    Mjd epoch = 0.0L;   // UTC
    Vector3 predicted;  // km, TRS
    Vector3 observed;   // km, TRS
    Vector3 radialAlongCross;  // predicted - observed, m (RadialAlongCross)
    int file = 0;       // 0-based index of the comparison file of the epoch
    PositionVelocity crs;  // predicted, km, km/s, CRS
};

// The calendar date and time of a UTC epoch rounded to the millisecond, as
// labelled on the scale system: UTC (23:59:60 in a leap second) or GPS time
// (the UTC millisecond moved by the whole seconds of GPS - UTC).
struct MillisecondEpoch {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    int millisecond = 0;  // of the minute, 0..59999 (60999 in a leap second of UTC)
};
MillisecondEpoch RoundToMillisecond(Mjd utc, TimeSystem system = TimeSystem::Utc);

// IsoUtc: "2020-03-02T00:00:00.000Z", the epoch rounded to the millisecond.
std::string IsoUtc(Mjd utc);

// IsoEpoch
// --------
// The ISO text of a UTC epoch on the scale system: IsoUtc for UTC; for GPS
// time the GPS date and time without the "Z" (which means UTC),
// "2020-03-02T00:00:18.000".
std::string IsoEpoch(Mjd utc, TimeSystem system);

// The MJD of a UTC epoch on the scale system: utc itself, or UtcToGps.
Mjd EpochMjd(Mjd utc, TimeSystem system);

// The names of the two epoch columns of the CSV tables: "utc,mjd_utc" or
// "gps,mjd_gps".
std::string EpochColumnNames(TimeSystem system);

// Sp3VehicleId
// ------------
// The SP3 vehicle identifier in an object pattern: the pattern trimmed of
// outer blanks is either "P" and an identifier (the start of the object's
// position lines, "PE31") or an identifier alone ("E31"); an identifier is
// a capital letter (the system) and two digits.  Nothing for any other
// pattern.
std::optional<std::string> Sp3VehicleId(std::string_view pattern);

// Sp3GridProblem
// --------------
// Why the epochs cannot be the epochs of one SP3 file, or an empty text.
// An SP3 header states one start epoch, one epoch count and one interval,
// and the epochs are start + k interval: so there must be at least one
// epoch, the steps between them must all be the same (to the millisecond)
// and positive, and the epochs must fall on whole milliseconds (to 0.01 ms).
// The epochs are UTC; the reason names them on the scale system of the file.
std::string Sp3GridProblem(const std::vector<Mjd>& utcEpochs, TimeSystem system = TimeSystem::Utc);

// What the header of an SP3 file of the restored orbit states.
struct Sp3Description {
    std::string vehicleId;         // "E31"
    std::string coordinateSystem;  // columns 47-51 of the first line, e.g. "IGb14"
    std::string agency = "ORBL";   // columns 57-60
    std::vector<std::string> comments;  // up to 77 characters each
    // The scale of the epoch lines, of the first epoch, GPS week and
    // seconds and MJD of the header, and of the %c line.
    TimeSystem timeSystem = TimeSystem::Utc;
};

// Sp3Lines
// --------
// The SP3 file (version d, 80 columns at most) of the points: the header
// (position and velocity flag V, the first epoch, the epoch count, the
// interval, GPS week and seconds of week and MJD of the first epoch as
// its calendar date reads, one vehicle, accuracy 0 = unknown, file type the
// vehicle's system letter, the time system of description (UTC or GPS: the
// epochs are labelled on it, so with GPS the week and seconds are those of
// the GPS epoch itself), the base numbers of the
// standard deviations 0 = not given, at least four comment lines), then per
// epoch the epoch line, the P record (X, Y, Z in km, TRS, F14.6; clock
// 999999.999999, the mark of an absent clock) and the V record (VX, VY, VZ
// in dm/s, F14.6; clock rate 999999.999999), and "EOF".
// The epochs must pass Sp3GridProblem.
std::vector<std::string> Sp3Lines(const std::vector<EphemerisPoint>& points, const Sp3Description& description);

// Sp3CoordinateSystem
// -------------------
// The coordinate-system field (columns 47-51, blanks trimmed) of the first
// line of an SP3 file, or nothing when the line is too short or the field
// blank.
std::optional<std::string> Sp3CoordinateSystem(std::string_view firstLine);

// EphemerisCsvLines
// -----------------
// The CSV table of the points: the header line
//   utc,mjd_utc,crs_x_km,crs_y_km,crs_z_km,crs_vx_km_s,crs_vy_km_s,crs_vz_km_s,
//   trs_x_km,trs_y_km,trs_z_km,trs_vx_km_s,trs_vy_km_s,trs_vz_km_s
// then one row per point: IsoUtc, MJD (11 decimals), positions (9 decimals),
// velocities (12 decimals).  With sigma3d (one per point) a last column
// sigma_3d_m: the predicted 3-D deviation of the position, m (4 decimals).
// In GPS time the first two columns are gps,mjd_gps (IsoEpoch, EpochMjd);
// the same holds for the comparison and residual tables below.
std::vector<std::string> EphemerisCsvLines(const std::vector<EphemerisPoint>& points,
                                           const std::vector<Real>& sigma3d = {},
                                           TimeSystem system = TimeSystem::Utc);

// CsvField
// --------
// A text as one CSV field (RFC 4180): a text that holds a comma, a double
// quote, a carriage return or a line feed is enclosed in double quotes,
// each double quote in it doubled; any other text is the field as it
// stands.
std::string CsvField(const std::string& text);

// ComparisonCsvLines
// ------------------
// The CSV table of a comparison: the header line
//   utc,mjd_utc,file,pred_x_km,pred_y_km,pred_z_km,obs_x_km,obs_y_km,obs_z_km,
//   dx_m,dy_m,dz_m,radial_m,along_m,cross_m
// then one row per point; file is the comparison file's name (files[file]),
// as a CsvField.
std::vector<std::string> ComparisonCsvLines(const std::vector<ComparisonPoint>& points,
                                            const std::vector<std::string>& files,
                                            TimeSystem system = TimeSystem::Utc);

// ResidualCsvLines
// ----------------
// The CSV table of the fit residuals of the last iteration: the header line
//   utc,mjd_utc,point,x_before_m,y_before_m,z_before_m,x_after_m,y_after_m,z_after_m
// then one row per observation (residual = observed - computed, TRS, m,
// before and after the correction of the last iteration).  A fit that edits
// its data adds the column edited: empty for an epoch the last normal
// equations used, the reason for one they left out (its residuals are in
// the row as for the others).
std::vector<std::string> ResidualCsvLines(const FitResult& fit, TimeSystem system = TimeSystem::Utc);

// WriteLinesFile
// --------------
// Writes the lines, each ended by a line feed, to a temporary file of the
// run's own beside path (OutputTemporaryName, TextWriter Create) and renames
// it to path when it is complete, so that path is either the whole file or
// what stood there before.  Throws IoError: "open" for a directory under
// path or a temporary that cannot be created; "write" (naming path) for a
// failed write or close, after which the temporary is removed; "rename" for
// a failed rename.
void WriteLinesFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace orbitlib
