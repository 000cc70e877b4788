#include "apps/common/shared_stages.h"

#include <cstdio>
#include <stdexcept>

#include "apps/common/progress.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"

namespace orbitapp {

void LoadGravityFieldStage(RunContext& context) { context.gravityField = orbitlib::LoadGravityField(); }

void ImproveOrbitStage(RunContext& context) {
    if (!context.gravityField)
        throw std::logic_error("the orbit improvement needs the gravity-field tables, which are not loaded");
    orbitlib::ForceModel model = context.speed.Model(*context.gravityField, context.reflectionCoefficient);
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
    context.summary.model = ModelName;
    orbitlib::FitSummaryPart(result, context.summary);
    context.reflectionCoefficient = model.ReflectionCoefficient();
    context.fitEpoch = result.fitEpoch;
    context.iterationNumber = result.iterationNumber;
    context.improvedPosition = result.position;
    context.improvedVelocity = result.velocity;
    context.fitFailure = orbitlib::FitFailureText(orbitlib::FitFailure(result.rmsAfter));
}

std::vector<std::string> ResidualCsvLines(const orbitlib::FitResult& fit) {
    std::vector<std::string> lines{"utc,mjd_utc,point,x_before_m,y_before_m,z_before_m,x_after_m,y_after_m,z_after_m"};
    const auto& table = fit.lastSolution.table;
    for (std::size_t k = 0; k < table.size() && k < fit.observationEpochs.size(); ++k) {
        const orbitlib::ResidualRow& row = table[k];
        const Mjd t = fit.observationEpochs[k];
        char text[256];
        std::snprintf(text, sizeof text, "%s,%.11Lf,%lld,%.4Lf,%.4Lf,%.4Lf,%.4Lf,%.4Lf,%.4Lf",
                      orbitlib::IsoUtc(t).c_str(), t, row.point, row.before(1), row.before(2), row.before(3),
                      row.after(1), row.after(2), row.after(3));
        lines.push_back(text);
    }
    return lines;
}

void RunSummaryStage(RunContext& context) {
    orbitlib::RunSummary& summary = context.summary;
    if (context.fitResult) {
        const std::string residuals = context.program + "_residuals.csv";
        orbitlib::WriteLinesFile(residuals, ResidualCsvLines(*context.fitResult));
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
    return context.speed.Model(*context.gravityField, context.reflectionCoefficient);
}

}  // namespace orbitapp
