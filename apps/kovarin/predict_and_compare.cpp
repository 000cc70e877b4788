#include "apps/kovarin/predict_and_compare.h"

#include <cmath>
#include <vector>

#include "apps/common/table_text.h"
#include "orbitlib/core/constants.h"
#include "orbitlib/io/format.h"
#include "orbitlib/io/text_file.h"

namespace kovarin {

namespace {

// Header lines of xyz.tmp before the first position line.
inline constexpr std::size_t PositionsHeaderLines = 2;

}  // namespace

std::string ComparisonLine(Mjd utc, const Vector3& predicted, const Vector3& observed, orbitlib::TimeSystem system) {
    using orbitlib::Field;
    std::string line = orbitapp::DateTimeText(utc, system);
    for (int k = 1; k <= 3; ++k) line += Field((predicted(k) - observed(k)) * orbitlib::MetresPerKilometre, 12, 3);
    return line + " m";
}

void WriteComparisonLine(Mjd utc, const Vector3& predicted, const Vector3& observed,
                         const orbitlib::OutputContext& out, orbitlib::TimeSystem system) {
    const std::string line = ComparisonLine(utc, predicted, observed, system);
    out.ConsoleLine(line);
    out.ReportLine(line);
}

ComparisonSummary PredictAndCompare(const orbitlib::OrbitDetermination& determination,
                                    const orbitlib::Observations& comparison, const orbitlib::OutputContext& out,
                                    const std::string& positionsPath, std::vector<orbitlib::ComparisonPoint>* points,
                                    const std::function<void(long, Mjd)>& onEpoch,
                                    orbitlib::PredictionHeadStart* headStart, orbitlib::TimeSystem system) {
    ComparisonSummary summary;
    if (comparison.empty()) {
        out.ConsoleLine(" no comparison position of the object in " + positionsPath +
                        ": the prediction and comparison are skipped");
        orbitlib::DeleteFile(positionsPath);
        return summary;
    }

    out.ReportLine();
    out.ReportLine(ComparisonHeading);
    if (system == orbitlib::TimeSystem::Gps) out.ReportLine(orbitapp::GpsTimeTableLine);
    out.ReportLine();

    orbitlib::PredictionOptions options;
    options.knownRotations = determination.Fit().rotations.get();
    options.headStart = headStart;
    try {
        summary.steps = orbitlib::CompareOrbit(
            determination, comparison, options, [&](const orbitlib::ComparedPosition& c) {
                WriteComparisonLine(c.utc, c.predicted, c.observed, out, system);
                if (points != nullptr) {
                    orbitlib::ComparisonPoint point;
                    point.epoch = c.utc;
                    point.predicted = c.predicted;
                    point.observed = c.observed;
                    point.radialAlongCross = c.radialAlongCross;
                    point.crs = c.crs;
                    points->push_back(point);
                }
                ++summary.epochs;
                if (onEpoch) onEpoch(summary.epochs, c.utc);
                for (int k = 1; k <= 3; ++k)
                    summary.largest(k) = std::fmax(summary.largest(k), std::fabs(c.difference(k)));
            });
    } catch (const orbitlib::EpochOrderError& error) {
        const std::string where = "comparison epoch " + orbitapp::ShowEpoch(error.utc) + " in line " +
                                  std::to_string(error.index + PositionsHeaderLines + 1) + " of " + positionsPath;
        if (error.beforeFitEpoch)
            throw ComparisonEpochError(where + " precedes the fit epoch " + orbitapp::ShowEpoch(error.earlier) +
                                       ": the prediction only runs forward from the fit epoch");
        throw ComparisonEpochError(where + " is earlier than the epoch " + orbitapp::ShowEpoch(error.earlier) +
                                   " before it: the comparison epochs must be in time order");
    }
    orbitlib::DeleteFile(positionsPath);
    return summary;
}

}  // namespace kovarin
