#include "apps/common/shared_stages.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "apps/common/progress.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"

namespace orbitapp {

namespace {

// The model of the run's kind with the run's coefficients.
orbitlib::ForceModel ModelOf(const RunContext& context) {
    return context.speed.Model(orbitlib::RecipeOf(context.model.kind), *context.gravityField, context.forceValues,
                               context.modelOrientation);
}

}  // namespace

std::shared_ptr<const orbitlib::EarthOrientation> MergedEarthOrientation(const std::vector<std::string>& erpNames) {
    auto merged = std::make_shared<orbitlib::EarthOrientation>();
    for (const std::string& name : erpNames) {
        const orbitlib::EarthOrientation table = orbitlib::ReadEarthOrientation(name);
        if (!table.found) continue;
        for (std::size_t i = 0; i < table.lines.size(); ++i) {
            const orbitlib::EarthOrientationLine& line = table.lines[i];
            const auto at = std::lower_bound(
                merged->lines.begin(), merged->lines.end(), line.referenceDate,
                [](const orbitlib::EarthOrientationLine& a, orbitlib::Mjd t) { return a.referenceDate < t; });
            if (at != merged->lines.end() && at->referenceDate == line.referenceDate) continue;
            const auto index = at - merged->lines.begin();
            merged->lines.insert(at, line);
            merged->fileLines.insert(merged->fileLines.begin() + index, table.fileLines[i]);
        }
        if (merged->file.empty()) merged->file = table.file;
    }
    merged->found = !merged->lines.empty();
    return merged;
}

void LoadGravityFieldStage(RunContext& context) { context.gravityField = orbitlib::LoadGravityField(); }

void ImproveOrbitStage(RunContext& context) {
    if (!context.gravityField)
        throw std::logic_error("the orbit improvement needs the gravity-field tables, which are not loaded");
    if (orbitlib::RecipeOf(context.model.kind).environment->usesOrientation && !context.modelOrientation)
        context.modelOrientation = MergedEarthOrientation(context.values.fitErpFileNames);
    orbitlib::ForceModel model = ModelOf(context);
    orbitlib::FitFiles files;
    files.observations = context.positionsFile;
    ProgressLine progress(context.progress, context.program);
    FitProgress watcher(progress);
    const orbitlib::FitResult result =
        orbitlib::ImproveOrbit(context.initialElements, context.improvedElements, model, context.out, files,
                               &context.speed.Workers(), progress.Shown() ? &watcher : nullptr);
    progress.Clear();
    context.fitResult = result;
    context.summary.program = context.program;
    context.summary.object = orbitlib::TrimField(context.values.elementsPattern);
    context.summary.objectPattern = orbitlib::TrimField(context.values.objectPattern);
    context.summary.model = orbitlib::ModelKindName(context.model.kind);
    orbitlib::FitSummaryPart(result, context.summary);
    context.forceValues = model.Values();
    context.fitEpoch = result.fitEpoch;
    context.iterationNumber = result.iterationNumber;
    context.improvedPosition = result.position;
    context.improvedVelocity = result.velocity;
    context.fitFailure = orbitlib::FitFailureText(orbitlib::FitFailure(result.rmsAfter));
    context.observationRotations = result.rotations;
}

void RunSummaryStage(RunContext& context) {
    orbitlib::RunSummary& summary = context.summary;
    if (context.fitResult) {
        const std::string residuals = context.program + "_residuals.csv";
        orbitlib::WriteLinesFile(residuals, orbitlib::ResidualCsvLines(*context.fitResult));
        summary.files.push_back({residuals, "the fit residuals of the last iteration per observation (CSV)"});
    }
    const std::string json = context.program + ".json";
    summary.files.push_back({json, "this summary"});
    std::string text = orbitlib::SummaryJson(summary);
    text.pop_back();  // WriteLinesFile ends the last line
    orbitlib::WriteLinesFile(json, {text});
    context.out.ConsoleLine();
    for (const std::string& line : orbitlib::SummaryLines(summary)) context.out.ConsoleLine(line);
}

orbitlib::ForceModel ImprovedForceModel(const RunContext& context, const std::string& what) {
    if (!context.gravityField)
        throw std::logic_error(what + " needs the gravity-field tables, which are not loaded");
    return ModelOf(context);
}

}  // namespace orbitapp
