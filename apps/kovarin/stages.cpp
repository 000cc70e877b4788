#include "apps/kovarin/stages.h"

#include <functional>
#include <stdexcept>

#include "apps/common/shared_stages.h"
#include "apps/kovarin/predict_and_compare.h"
#include "orbitlib/forces/force_model.h"
#include "apps/common/progress.h"
#include "orbitlib/core/constants.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/determination/position_uncertainty.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/initial_orbit.h"
#include "orbitlib/io/text_fields.h"

namespace kovarin {

void InitTwoLineConstantsStage(orbitapp::RunContext&, PredictionRecords& records) {
    records.twoLine.emplace(orbitlib::InitTwoLineConstants());
}

void ReadInitialOrbitStage(orbitapp::RunContext& context, PredictionRecords& records) {
    if (!records.twoLine) throw std::logic_error("the two-line propagator has not been set up");
    orbitlib::TwoLinePropagator& propagator = *records.twoLine;
    const orbitlib::TwoLineConversion conversion = [&propagator](const std::string& line1,
                                                                 const std::string& line2) {
        orbitlib::TwoLineState state = propagator.StateFromTwoLineElements(line1, line2);
        orbitlib::InitialOrbitState result;
        result.epoch = state.epoch;
        result.position = state.position;
        result.velocity = state.velocity;
        result.screenLines = std::move(state.screenLines);
        return result;
    };
    orbitlib::ReadInitialOrbit(context.values.elementsFileName, context.values.elementsPattern,
                               context.initialElements, context.out, conversion);
}

void ComparisonListEntryStage(orbitapp::RunContext& context, PredictionRecords& records, std::uint8_t ordinal) {
    // The prediction needs nothing of the comparison files before the
    // first comparison epoch, and that is seldom before the fit's last
    // observation: the stretch up to it is integrated meanwhile.
    if (ordinal == 1 && !records.headStart && context.determination &&
        !context.determination->FittedObservations().empty())
        records.headStart = std::make_unique<orbitlib::PredictionHeadStart>(
            *context.determination, context.determination->FittedObservations().back().utc);
    const orbitlib::Observations positions = orbitapp::LoadSp3ListEntry(context, ordinal);
    records.comparison.insert(records.comparison.end(), positions.begin(), positions.end());
    records.comparisonFiles.emplace_back(orbitlib::TrimField(context.values.sp3FileName),
                                         static_cast<long>(positions.size()));
}

void PredictAndCompareStage(orbitapp::RunContext& context, PredictionRecords& records) {
    const orbitlib::OrbitDetermination& determination = orbitapp::RunDetermination(context, "the prediction");
    std::vector<orbitlib::ComparisonPoint> points;
    orbitapp::ProgressLine progress(context.progress, context.program);
    const orbitlib::TimeSystem system = context.timeSystem;
    const auto onEpoch = [&progress, system](long count, orbitlib::Mjd utc) {
        if (count % 12 == 1)
            progress.Show("prediction epoch " + std::to_string(count) + ", " + orbitlib::IsoEpoch(utc, system));
    };
    // The deviations' passes run on the helper threads beside the
    // prediction, which is one trajectory on this thread (the epochs as the
    // model takes them, the comparison's own).
    std::vector<orbitlib::Mjd> comparisonEpochs;
    for (const orbitlib::Observation& o : orbitlib::ValuesForModel(determination.Model(), records.comparison))
        comparisonEpochs.push_back(o.utc);
    orbitlib::DeviationPositions deviationsAhead(determination, comparisonEpochs);
    PredictAndCompare(determination, records.comparison, context.out, context.positionsFile, &points,
                      progress.Shown() ? onEpoch : std::function<void(long, orbitlib::Mjd)>{},
                      records.headStart.get(), system);
    records.headStart.reset();
    progress.Clear();

    // The file of each line: the files gave their positions in list order.
    std::vector<std::string> names;
    std::size_t file = 0;
    long left = records.comparisonFiles.empty() ? 0 : records.comparisonFiles[0].second;
    for (const auto& entry : records.comparisonFiles) names.push_back(entry.first);
    for (orbitlib::ComparisonPoint& point : points) {
        while (left == 0 && file + 1 < records.comparisonFiles.size()) left = records.comparisonFiles[++file].second;
        point.file = static_cast<int>(file);
        --left;
    }
    const std::string csv = context.program + ".csv";
    orbitlib::WriteLinesFile(csv, orbitlib::ComparisonCsvLines(points, names, system));
    context.summary.files.push_back({csv, "predicted and observed TRS positions and their differences (CSV)"});

    // The deviations of the predicted positions (formal and predicted),
    // from the fit's covariance carried along the same epochs.
    const std::vector<orbitlib::PositionSigma> sigmas =
        orbitapp::RunDeviations(context, determination, points, "predicted positions", &deviationsAhead);

    for (std::size_t f = 0; f < names.size(); ++f) {
        std::vector<orbitlib::Vector3> differences, rac;
        std::vector<orbitlib::Mjd> epochs;
        std::vector<orbitlib::PositionSigma> fileSigmas;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const orbitlib::ComparisonPoint& point = points[i];
            if (point.file != static_cast<int>(f)) continue;
            differences.push_back(orbitlib::MetresPerKilometre * (point.predicted - point.observed));
            rac.push_back(point.radialAlongCross);
            epochs.push_back(point.epoch);
            if (i < sigmas.size()) fileSigmas.push_back(sigmas[i]);
        }
        if (!epochs.empty()) {
            context.summary.comparison.push_back(orbitlib::ComparisonFiguresOf(names[f], differences, rac, epochs));
            if (!sigmas.empty()) context.summary.comparison.back().sigma = orbitlib::SigmaFiguresOf(fileSigmas);
        }
    }
}

}  // namespace kovarin
