#include "orbitlib/determination/orbit_determination.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/decimals.h"
#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/forces/constants.h"

namespace orbitlib {

namespace {

// The pole as the text of xyz.tmp holds it: arcseconds to 1e-6, back in
// radians by the factor by which the line is read.
Real RoundPole(Real radians) {
    return RoundToDecimals(radians / ArcsecondToRadian, PositionsFilePoleDecimals) * ArcsecondToRadian;
}

PoleAndUt1 RoundOrientation(const PoleAndUt1& o) {
    return {RoundPole(o.xp), RoundPole(o.yp), RoundToDecimals(o.ut1MinusUtc, PositionsFileUt1Decimals)};
}

// Keeps the figures of every iteration, after the caller's observer has
// had each step.
class FiguresObserver : public FitObserver {
public:
    FiguresObserver(FitObserver* caller, std::vector<IterationFigures>& figures) : caller_(caller), figures_(figures) {}
    void RecordsFormed(const std::vector<PartialsRecord>& records) override {
        if (caller_) caller_->RecordsFormed(records);
    }
    void StartingElements(const ElementSet& e) override {
        if (caller_) caller_->StartingElements(e);
    }
    void IterationStarted(int n) override {
        if (caller_) caller_->IterationStarted(n);
    }
    void PassProgress(const PassEcho& echo) override {
        if (caller_) caller_->PassProgress(echo);
    }
    void PartialsComputed(std::vector<PartialsRecord>& records) override {
        if (caller_) caller_->PartialsComputed(records);
    }
    void Solved(const NormalEquationsResult& solution) override {
        if (caller_) caller_->Solved(solution);
        IterationFigures f;
        f.number = static_cast<int>(figures_.size()) + 1;
        f.points = solution.points;
        f.rank = solution.rank;
        f.list = solution.list;
        f.rmsBefore = solution.rmsBefore;
        f.rmsAfter = solution.rmsAfter;
        f.smallest = solution.residuals.smallest;
        f.largest = solution.residuals.largest;
        const int m = solution.corrections.Count();
        f.corrections.assign(solution.corrections.e.begin(), solution.corrections.e.begin() + m);
        f.deviations.assign(solution.standardDeviations.e.begin(),
                            solution.standardDeviations.e.begin() + solution.standardDeviations.Count());
        figures_.push_back(std::move(f));
    }
    void Corrected(const IterationResult& iteration) override {
        if (caller_) caller_->Corrected(iteration);
        if (!figures_.empty()) figures_.back().after = iteration.parameters;
    }

private:
    FitObserver* caller_;
    std::vector<IterationFigures>& figures_;
};

}  // namespace

FitOptions FitOptionsOf(const ModelDescription& model) {
    FitOptions options;
    const bool precise = model.kind != ModelKind::Classic;
    options.editing = model.editing.value_or(precise);
    options.untilConverged = precise;
    options.scaledSteps = precise;
    return options;
}

std::optional<FitFailureReason> FitVerdict(const FitResult& fit,
                                           const std::vector<UndeterminedParameter>& undetermined) {
    std::optional<FitFailureReason> failure = FitFailure(fit.rmsAfter, undetermined);
    if (failure || !fit.options.untilConverged || fit.converged || fit.rmsAfter.empty()) return failure;
    FitFailureReason reason;
    reason.kind = FitFailureKind::NotConverged;
    reason.iterations = fit.rmsAfter.size();
    reason.lastRms = fit.rmsAfter.back();
    reason.firstRms = fit.rmsAfter.front();
    reason.lastChange = fit.lastChange;
    return reason;
}

bool KeepsPositionsFileValues(const ModelDescription& model) { return RecipeRowOf(model.kind).positionsFileValues; }

Observation RoundAsPositionsFile(const Observation& o) {
    Observation r;
    r.utc = RoundToDecimals(o.utc, PositionsFileEpochDecimals);
    for (int k = 1; k <= 3; ++k) r.position(k) = RoundToDecimals(o.position(k), PositionsFilePositionDecimals);
    r.orientation = RoundOrientation(o.orientation);
    return r;
}

OrientedEpoch RoundAsPositionsFile(const OrientedEpoch& e) {
    return {RoundToDecimals(e.utc, PositionsFileEpochDecimals), RoundOrientation(e.orientation)};
}

Observations ValuesForModel(const ModelDescription& model, const Observations& observations) {
    if (!KeepsPositionsFileValues(model)) return observations;
    Observations rounded;
    rounded.reserve(observations.size());
    for (const Observation& o : observations) rounded.push_back(RoundAsPositionsFile(o));
    return rounded;
}

std::vector<OrientedEpoch> ValuesForModel(const ModelDescription& model, const std::vector<OrientedEpoch>& epochs) {
    if (!KeepsPositionsFileValues(model)) return epochs;
    std::vector<OrientedEpoch> rounded;
    rounded.reserve(epochs.size());
    for (const OrientedEpoch& e : epochs) rounded.push_back(RoundAsPositionsFile(e));
    return rounded;
}

ForceModel ForceModelOf(const ModelDescription& model, const GravityField& field, const ParameterValues& values,
                        const SpeedMachinery& speed) {
    const ModelRecipe& recipe = RecipeOf(model.kind);
    std::shared_ptr<const EarthOrientation> orientation;
    if (recipe.environment->usesOrientation)
        orientation = model.orientation ? model.orientation : std::make_shared<const EarthOrientation>();
    return speed.Model(recipe, field, values.force, std::move(orientation));
}

const ModelDescription& OrbitDetermination::Model() const { return data_->model; }
ParameterList OrbitDetermination::Parameters() const { return ParametersOf(data_->model.kind); }
const Observations& OrbitDetermination::FittedObservations() const { return data_->observations; }
Mjd OrbitDetermination::FitEpoch() const { return data_->fit.fitEpoch; }
const ElementSet& OrbitDetermination::InitialElements() const { return data_->initialElements; }
const ElementSet& OrbitDetermination::ImprovedElements() const { return data_->improvedElements; }
const ParameterValues& OrbitDetermination::Improved() const { return data_->fit.parameters; }
std::vector<Real> OrbitDetermination::Deviations() const {
    const CorrectionVector& sigma = data_->fit.lastSolution.standardDeviations;
    return std::vector<Real>(sigma.e.begin(), sigma.e.begin() + sigma.Count());
}
const std::vector<IterationFigures>& OrbitDetermination::Iterations() const { return data_->iterations; }
const FitResult& OrbitDetermination::Fit() const { return data_->fit; }
const std::optional<FitFailureReason>& OrbitDetermination::Failure() const { return data_->failure; }
const std::vector<UndeterminedParameter>& OrbitDetermination::Undetermined() const { return data_->undetermined; }
const std::shared_ptr<SpeedMachinery>& OrbitDetermination::Speed() const { return data_->speed; }

std::string OrbitDetermination::DragWarning() const {
    const Vector3& r = data_->fit.position;
    const Vector3& v = data_->fit.velocity;
    const Real height = PerigeeDistance(r, v, EarthGM) - EarthRadius;
    if (!(height < DragWarningHeight)) return {};
    char heights[64];
    std::snprintf(heights, sizeof heights, "%.0Lf km above the Earth at its perigee, below the %.0Lf", height,
                  DragWarningHeight);
    return std::string("the fitted orbit comes down to ") + heights +
           " km under which atmospheric drag, which the force model does not hold, moves a satellite by metres "
           "or more along its track in a day: the fit and its prediction are off by that much";
}
const std::shared_ptr<const GravityField>& OrbitDetermination::Field() const { return data_->field; }

ForceModel OrbitDetermination::ImprovedForceModel() const {
    return ForceModelOf(data_->model, *data_->field, data_->fit.parameters, *data_->speed);
}

PositionVelocity OrbitDetermination::StartState() const {
    const Mjd utc = data_->improvedElements.epoch;
    const PositionVelocity ofDate = ElementsToState(data_->improvedElements, utc);
    return TrueOfDateToCrs(utc, ofDate.position, ofDate.velocity);
}

OrbitDetermination DetermineOrbit(const Observations& observations, const ElementSet& initialElements,
                                  const ModelDescription& model, std::shared_ptr<SpeedMachinery> speed,
                                  FitObserver* observer, std::shared_ptr<const GravityField> field) {
    auto data = std::make_shared<OrbitDetermination::Data>();
    data->model = model;
    if (RecipeOf(model.kind).environment->usesOrientation && !data->model.orientation)
        data->model.orientation = std::make_shared<const EarthOrientation>();
    data->speed = speed ? std::move(speed) : std::make_shared<SpeedMachinery>();
    data->field = field ? std::move(field) : std::make_shared<const GravityField>(LoadGravityField());
    data->observations = ValuesForModel(data->model, observations);
    CheckObservations(data->observations);

    ObservationSet set = ObservationRecords(data->observations);
    ParameterValues start;
    start.force = StartValues(RecipeOf(data->model.kind));
    ForceModel forces = ForceModelOf(data->model, *data->field, start, *data->speed);
    ElementSet initial = initialElements;
    ElementSet improved{};
    FiguresObserver figures(observer, data->iterations);
    const ParameterList parameters = ParametersOf(data->model.kind);
    const std::optional<FitFailureReason> underdetermined =
        UnderdeterminedFit(3 * static_cast<long long>(set.records.size()), static_cast<int>(parameters.size()),
                           std::string(ModelKindName(data->model.kind)));
    FitOptions options = FitOptionsOf(data->model);
    options.notRun = underdetermined.has_value();
    options.predictionAhead = PredictionAheadDays;
    data->fit = ImproveOrbit(initial, improved, forces, set, figures, &data->speed->Workers(), options);
    data->initialElements = initial;
    data->improvedElements = improved;
    data->undetermined = UndeterminedParameters(parameters, data->iterations, data->fit.parameters);
    data->failure = underdetermined ? underdetermined : FitVerdict(data->fit, data->undetermined);
    return OrbitDetermination(std::move(data));
}

std::vector<UndeterminedParameter> UndeterminedParameters(const ParameterList& parameters,
                                                          const std::vector<IterationFigures>& iterations,
                                                          const ParameterValues& improved) {
    std::vector<UndeterminedParameter> undetermined;
    for (std::size_t j = 0; j < parameters.size(); ++j) {
        const EstimatedParameter& p = parameters[j];
        UndeterminedParameter u;
        for (const IterationFigures& f : iterations)
            for (std::size_t i = static_cast<std::size_t>(std::max(f.rank, 0)); i < f.list.size(); ++i)
                if (f.list[i] == static_cast<int>(j) + 1) u.iterations.push_back(f.number);
        if (u.iterations.empty()) continue;
        u.name = std::string(p.name);
        u.unit = std::string(p.unit);
        u.state = p.target != ParameterTarget::Force;
        u.iterationCount = static_cast<int>(iterations.size());
        u.value = ParameterValue(p, improved);
        undetermined.push_back(std::move(u));
    }
    return undetermined;
}

}  // namespace orbitlib
