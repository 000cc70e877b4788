#include "apps/common/shared_stages.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "apps/common/progress.h"
#include "apps/common/table_text.h"
#include "orbitlib/determination/positions_start.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/io/earth_orientation.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/io/text_fields.h"
#include "orbitlib/io/text_file.h"
#include "orbitlib/forces/gravity_field.h"

namespace orbitapp {

namespace {

// Header lines of xyz.tmp before its first position line.
inline constexpr long PositionsHeaderLines = 2;


// The observations of the fit go forward in time; an epoch that goes back
// (fitting files listed out of order) is named by its line of xyz.tmp.
void CheckFitEpochs(const orbitlib::Observations& observations, const std::string& positionsFile) {
    for (std::size_t i = 1; i < observations.size(); ++i)
        if (observations[i].utc < observations[i - 1].utc)
            throw orbitlib::OrbitDomainError(
                "the observation epochs go backwards: epoch " + orbitlib::MjdText(observations[i].utc) + " in line " +
                std::to_string(static_cast<long>(i) + PositionsHeaderLines + 1) + " of " + positionsFile +
                " is earlier than the epoch " + orbitlib::MjdText(observations[i - 1].utc) + " before it");
}

std::string Fixed3(orbitlib::Real value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3Lf", value);
    return text;
}

}  // namespace

std::shared_ptr<const orbitlib::EarthOrientation> MergedEarthOrientation(const std::vector<std::string>& erpNames) {
    std::vector<orbitlib::EarthOrientation> tables;
    for (const std::string& name : erpNames) tables.push_back(orbitlib::ReadEarthOrientation(name));
    return std::make_shared<const orbitlib::EarthOrientation>(orbitlib::MergeEarthOrientation(tables));
}

orbitlib::ModelDescription RunModel(const RunContext& context) {
    orbitlib::ModelDescription model;
    model.kind = context.model.kind;
    if (orbitlib::RecipeOf(model.kind).environment->usesOrientation)
        model.orientation = MergedEarthOrientation(context.values.fitErpFileNames);
    model.editing = context.editing;
    return model;
}

void StartFromPositionsStage(RunContext& context) {
    orbitlib::ModelDescription model;
    model.kind = context.model.kind;
    const orbitlib::Observations values = orbitlib::ValuesForModel(model, context.fitObservations);
    CheckFitEpochs(values, context.positionsFile);
    const orbitlib::PositionsStart start = orbitlib::StartFromPositions(orbitlib::Observations(
        values.begin(), values.begin() + static_cast<std::ptrdiff_t>(context.values.firstFitPositions)));
    context.initialElements = start.elements;

    char position[96];
    char velocity[96];
    const orbitlib::PositionVelocity& s = start.crs;
    std::snprintf(position, sizeof position, "  %16.10Lf %17.6Lf %17.6Lf %17.6Lf km", start.epoch, s.position(1),
                  s.position(2), s.position(3));
    std::snprintf(velocity, sizeof velocity, "  %16s %17.9Lf %17.9Lf %17.9Lf km/s", "", s.velocity(1), s.velocity(2),
                  s.velocity(3));
    const orbitlib::Observation& last = values[start.used.back()];
    context.out.BothBlock({" initial state from " + std::to_string(start.used.size()) + " positions of '" +
                               orbitlib::TrimField(context.values.objectPattern) + "' in '" +
                               context.values.firstFitFile + "', " + ShowEpoch(start.epoch) + " to " +
                               ShowEpoch(last.utc) + " (CRS at the fit epoch):",
                           position, velocity});
}

std::string FromAnotherObject(const RunContext& context, const std::string& reason) {
    const std::string set = orbitlib::TrimField(context.values.elementsPattern);
    const std::string object = orbitlib::TrimField(context.values.objectPattern);
    std::string text = "the fit from the element set '" + set + "' ran off (" +
                       reason.substr(0, reason.find(": position (")) + ")";
    if (!context.fitObservations.empty()) {
        orbitlib::ModelDescription model;
        model.kind = context.model.kind;
        const orbitlib::Observation first = orbitlib::ValuesForModel(model, context.fitObservations).front();
        const orbitlib::PositionVelocity trueOfDate = orbitlib::ElementsToState(context.initialElements, first.utc);
        const orbitlib::PositionVelocity crs =
            orbitlib::TrueOfDateToCrs(first.utc, trueOfDate.position, trueOfDate.velocity);
        const orbitlib::PoleAndUt1& pole = first.orientation;
        const orbitlib::Vector3 trs = orbitlib::CrsToTrs(first.utc, pole.xp, pole.yp, pole.ut1MinusUtc, crs.position);
        const orbitlib::Real apart = orbitlib::Norm(trs - first.position);
        char distance[96];
        std::snprintf(distance, sizeof distance, "%.0Lf km (%.0Lf%% of the orbit's radius)", apart,
                      100.0L * apart / orbitlib::Norm(first.position));
        text += "; its initial orbit lies " + std::string(distance) + " from the first fitting position of '" +
                object + "', " + ShowEpoch(first.utc);
    }
    return text + ": check that the element set '" + set + "' of '" +
           orbitlib::TrimField(context.values.elementsFileName) + "' (line 3 of " + context.program +
           ".ini) is of the object of the SP3 pattern '" + object + "' (line 4), and the fitting positions of one object";
}

void LoadGravityFieldStage(RunContext& context) {
    context.gravityField = std::make_shared<const orbitlib::GravityField>(orbitlib::LoadGravityField());
}

void ImproveOrbitStage(RunContext& context) {
    if (!context.gravityField)
        throw std::logic_error("the orbit improvement needs the gravity-field tables, which are not loaded");
    const orbitlib::ModelDescription model = RunModel(context);
    CheckFitEpochs(orbitlib::ValuesForModel(model, context.fitObservations), context.positionsFile);

    const std::string partials = orbitlib::FitFiles{}.partials;
    const int unknowns = static_cast<int>(orbitlib::ParametersOf(model.kind).size());
    orbitlib::ScratchFileFit report(context.out, partials, unknowns);
    ProgressLine progress(context.progress, context.program);
    const orbitlib::FitOptions options = orbitlib::FitOptionsOf(model);
    FitProgress watcher(progress, unknowns + 1, options.untilConverged ? options.maxIterations : orbitlib::IterationCount,
                        options.untilConverged);
    orbitlib::WatchedFit watched(report, watcher);
    orbitlib::FitObserver& observer = progress.Shown() ? static_cast<orbitlib::FitObserver&>(watched) : report;
    try {
        context.determination = orbitlib::DetermineOrbit(context.fitObservations, context.initialElements, model,
                                                         context.speed, &observer, context.gravityField);
    } catch (const orbitlib::OrbitDomainError& error) {
        // From an element set, an orbit run off is most often the set of
        // another object: named, in place of the state it reached.
        if (context.values.startFromPositions) throw;
        progress.Clear();
        throw orbitlib::OrbitDomainError(FromAnotherObject(context, error.what()));
    }
    orbitlib::DeleteFile(partials);
    progress.Clear();

    const orbitlib::OrbitDetermination& determination = *context.determination;
    context.initialElements = determination.InitialElements();
    context.summary.program = context.program;
    context.summary.object = orbitlib::TrimField(context.values.elementsPattern);
    if (context.values.startFromPositions) {
        const std::optional<std::string> vehicle = orbitlib::Sp3VehicleId(context.values.objectPattern);
        context.summary.object = vehicle ? *vehicle : orbitlib::TrimField(context.values.objectPattern);
    }
    context.summary.objectPattern = orbitlib::TrimField(context.values.objectPattern);
    context.summary.model = orbitlib::ModelKindName(model.kind);
    orbitlib::FitSummaryPart(determination.Fit(), context.summary);
    // A fit of a low orbit: a warning of the run, and in the report.
    if (const std::string drag = determination.DragWarning(); !drag.empty()) {
        context.out.Warning("warning: " + drag);
        context.out.ReportLine("warning: " + drag);
    }
    context.fitFailure = orbitlib::FitFailureText(determination.Failure());
    if (determination.Failure()) context.fitFailureAdvice =
            orbitlib::FitFailureAdvice(determination.Failure()->kind, context.values.startFromPositions);
    // A force parameter that the observations do not determine: the run
    // goes on with its value, and says so in a warning of the run and in
    // the report.
    const std::vector<std::string> warnings = orbitlib::UndeterminedWarnings(determination.Undetermined());
    for (const std::string& line : warnings) context.out.Warning(line);
    for (const std::string& line : warnings) context.out.ReportLine(line);
    const orbitlib::FitResult& fit = determination.Fit();
    if (fit.options.untilConverged && fit.converged)
        context.out.BothBlock({" the fit converged after " + std::to_string(fit.iterationNumber) +
                               " iterations: the last changed the state by " + Fixed3(fit.lastChange * 1000.0L) + " mm" +
                               " (tolerance " + Fixed3(orbitlib::ConvergenceTolerance * 1000.0L) + " mm)"});
}

void RunSummaryStage(RunContext& context) {
    orbitlib::RunSummary& summary = context.summary;
    if (context.determination) {
        const std::string residuals = context.program + "_residuals.csv";
        orbitlib::WriteLinesFile(residuals, orbitlib::ResidualCsvLines(context.determination->Fit(), context.timeSystem));
        summary.files.push_back({residuals, "the fit residuals of the last iteration per observation (CSV)"});
    }
    const std::string json = context.program + ".json";
    summary.files.push_back({json, "this summary"});
    summary.warnings = context.warnings.Lines();
    std::string text = orbitlib::SummaryJson(summary);
    text.pop_back();  // WriteLinesFile ends the last line
    orbitlib::WriteLinesFile(json, {text});
    // The closing summary goes to the screen also in a quiet run.
    if (!context.quiet) context.screen << '\n';
    for (const std::string& line : orbitlib::SummaryLines(summary)) context.screen << line << '\n';
}

const orbitlib::OrbitDetermination& RunDetermination(const RunContext& context, const std::string& what) {
    if (!context.determination) throw std::logic_error(what + " needs the orbit determination, which has not run");
    return *context.determination;
}

std::vector<orbitlib::PositionSigma> RunDeviations(RunContext& context,
                                                  const orbitlib::OrbitDetermination& determination,
                                                  std::span<const orbitlib::Mjd> epochs,
                                                  std::span<const orbitlib::PositionVelocity> states,
                                                  const std::string& what, orbitlib::DeviationPositions* ahead) {
    try {
        std::vector<orbitlib::PositionSigma> sigmas = orbitlib::PositionSigmas(determination, epochs, states, ahead);
        context.summary.sigmaScale = orbitlib::UncertaintyScaleOf(determination);
        return sigmas;
    } catch (const orbitlib::OrbitDomainError& error) {
        context.summary.notes.push_back("no deviations of the " + what + ": " + error.what());
        return {};
    }
}

}  // namespace orbitapp
