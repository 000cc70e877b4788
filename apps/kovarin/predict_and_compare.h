// The prediction of the improved orbit to the epochs of the comparison SP3
// files and the table of predicted-minus-observed differences in metres, in
// the terrestrial frame of the SP3 files.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/determination/prediction.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/output.h"
#include "orbitlib/io/positions_file.h"

namespace kovarin {

using orbitlib::Mjd;
using orbitlib::Real;
using orbitlib::Vector3;

// Heading of the comparison block in the report.
inline constexpr const char* ComparisonHeading = " to prognoz and to compare positions in metr";
// A comparison epoch that the forward prediction cannot serve: earlier than
// the fit epoch or than the epoch before it.
class ComparisonEpochError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the comparison block held.
struct ComparisonSummary {
    long epochs = 0;        // comparison lines written
    Vector3 largest;        // largest |dX|, |dY|, |dZ| over the lines, m
    long steps = 0;         // integration steps of 600 s taken
};

// ComparisonLine
// --------------
// One line of the comparison table:
//   year (5), month (3), day (3), hour (4), minute (3), second (6, 2) of
//   the epoch (DateTimeText on the scale system: UTC, or GPS time), then
//   d = (predicted - observed) 1000 per coordinate, each (12, 3), then " m".
//
// Given:
//   utc        epoch, Mjd (UTC)
//   predicted  predicted position, km, TRS
//   observed   SP3 position, km, TRS
//   system     the scale of the date and time fields
// Returned:
//   the line, without its end
std::string ComparisonLine(Mjd utc, const Vector3& predicted, const Vector3& observed,
                           orbitlib::TimeSystem system = orbitlib::TimeSystem::Utc);

// WriteComparisonLine
// -------------------
// ComparisonLine(utc, predicted, observed) to the console, then the same
// line to the report.
void WriteComparisonLine(Mjd utc, const Vector3& predicted, const Vector3& observed,
                         const orbitlib::OutputContext& out, orbitlib::TimeSystem system = orbitlib::TimeSystem::Utc);

// PredictAndCompare
// -----------------
// The improved orbit of the determination predicted to the comparison
// observations (CompareOrbit: one forward propagation from the fit epoch,
// the observations taken as the model takes them) and compared: per epoch
// WriteComparisonLine with the predicted TRS position.  The report gets an
// empty line, ComparisonHeading (in GPS time followed by GpsTimeTableLine)
// and an empty line before the first comparison line.  xyz.tmp, which holds the comparison positions for
// whoever looks at it, is deleted at the end.
//
// Without any comparison position the block is skipped: the console gets a
// note, and xyz.tmp is deleted all the same.
//
// Given:
//   determination  the orbit determination of the run
//   comparison     the positions of the comparison files, in list order
//   out            console and report
//   positionsPath  xyz.tmp, named in the messages (line n of an epoch is
//                  its index + 3: two header lines)
//   points         when not null, gets per comparison line the epoch, the
//                  predicted and observed TRS positions and the difference
//                  in radial, along-track and cross-track components (m);
//                  file is 0
//   onEpoch        when set, called after each line with the count of
//                  lines so far and the epoch (UTC)
//   headStart      the prediction's first stretch, integrated ahead (null:
//                  none)
//   system         the scale of the table's date and time fields
// Returned:
//   the number of lines, the largest differences and the steps taken
// Throws ComparisonEpochError for an epoch before the fit epoch or before
// the epoch of the line above it (after the lines before it are written),
// OrbitDomainError from the propagation and IoError from the outputs.
ComparisonSummary PredictAndCompare(const orbitlib::OrbitDetermination& determination,
                                    const orbitlib::Observations& comparison, const orbitlib::OutputContext& out,
                                    const std::string& positionsPath = orbitlib::PositionsFileName,
                                    std::vector<orbitlib::ComparisonPoint>* points = nullptr,
                                    const std::function<void(long, Mjd)>& onEpoch = {},
                                    orbitlib::PredictionHeadStart* headStart = nullptr,
                                    orbitlib::TimeSystem system = orbitlib::TimeSystem::Utc);

}  // namespace kovarin
