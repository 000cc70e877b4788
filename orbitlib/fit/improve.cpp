#include "orbitlib/fit/improve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "orbitlib/elements/state_vectors.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"

namespace orbitlib {

namespace {

bool IsFinite(const Vector3& v) { return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)); }

bool IsFinite(const ElementSet& s) {
    return std::isfinite(s.epoch) && std::isfinite(s.perigee) && std::isfinite(s.node) &&
           std::isfinite(s.inclination) && std::isfinite(s.eccentricity) && std::isfinite(s.meanAnomaly) &&
           std::isfinite(s.meanMotion) && std::isfinite(s.meanMotionRate);
}

void CheckState(const PositionVelocity& state, const char* what) {
    if (!IsFinite(state.position) || !IsFinite(state.velocity))
        throw OrbitDomainError(std::string("the ") + what + " of the fit is not finite");
}

// The 3-D length of a vector, m.
Real Length(const Vector3& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }

// The median of values (not empty; reordered).
Real Median(std::vector<Real>& values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const Real upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    const Real lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0L;
}

std::string Metres(Real value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3Lf m", value);
    return text;
}

// The partials of every parameter brought to one size: column j is
// multiplied by the power of two nearest to the inverse of its RMS (exactly,
// without rounding), and the parameter's increment with it, so that the
// normal equations that the pseudo-inverse solves are equilibrated.  The
// partials of an arc of weeks differ by a factor of a thousand from one
// parameter to another, and the pseudo-inverse of the normal matrix formed
// from them loses the digits that the correction needs.
void Equilibrate(std::vector<PartialsRecord>& records, ParameterList& parameters) {
    ParameterList scaled;
    for (std::size_t j = 1; j <= parameters.size(); ++j) {
        Real sum = 0.0L;
        for (const PartialsRecord& r : records)
            for (int k = 1; k <= 3; ++k) sum += r.Partial(k, static_cast<int>(j)) * r.Partial(k, static_cast<int>(j));
        EstimatedParameter p = parameters[j - 1];
        if (sum > 0.0L && std::isfinite(sum)) {
            const Real rms = std::sqrt(sum / (3.0L * static_cast<Real>(records.size())));
            const Real factor = std::exp2(-std::round(std::log2(rms)));
            for (PartialsRecord& r : records)
                for (int k = 1; k <= 3; ++k) r.Partial(k, static_cast<int>(j)) *= factor;
            p.increment *= factor;
        }
        scaled.Append(p);
    }
    parameters = scaled;
}

// The solution of the iteration on the records used (all without editing),
// with the residual table of every record (the linearised residuals after
// the correction of the records left out as well); with equilibrate, on the
// equilibrated partials (Equilibrate) when the points outnumber the unknowns,
// and with the inverse checked (CheckedInverseOnKept): the precise model's
// fits, whose normal matrices over weeks are conditioned beyond what
// Greville's recursion inverts.
NormalEquationsResult SolveUsed(const std::vector<PartialsRecord>& records, const std::vector<char>& used,
                                ParameterList parameters, bool equilibrate) {
    std::vector<PartialsRecord> all = records;
    // Equilibrated only when the points determine the unknowns: with fewer
    // the pseudo-inverse's choice among the solutions that fit them depends
    // on the units of the columns, and the listed ones are kept.
    const auto usedCount = static_cast<std::size_t>(std::count(used.begin(), used.end(), 1));
    if (equilibrate && 3 * usedCount > parameters.size()) Equilibrate(all, parameters);
    std::vector<PartialsRecord> subset;
    subset.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (used[i]) subset.push_back(all[i]);
    NormalEquationsResult solution = SolveNormalEquations(subset, parameters, equilibrate);
    std::vector<ResidualRow> rows;
    ResidualTable(all, solution.corrections.Count(), solution.corrections, rows);
    solution.table = std::move(rows);
    return solution;
}

// Announces to the model's store the instants of the prediction's steps
// from the one that holds the last observation to ahead days after it.
void AnnouncePrediction(const ForceModel& model, Mjd fitEpoch, const Vector3& position, const Vector3& velocity,
                        Mjd lastUtc, Real ahead) {
    const Real span = lastUtc - fitEpoch;
    if (!(span >= 0.0L) || !(span + ahead <= MaximumPropagationSpan)) return;
    const Real step = Propagation<ForceModel>::GridStepFor(model, position, velocity);
    const long first = static_cast<long>(span * SecondsPerDay / step);
    const long steps = static_cast<long>(ahead * SecondsPerDay / step) + 2;
    const std::vector<Mjd> instants = GridStepInstants(fitEpoch, step, first, steps);
    model.PrepareInstants(instants.data(), static_cast<int>(instants.size()), 0);
}

}  // namespace

ParameterList FitParameters(const ForceModel& model, Real spanSeconds, const FitOptions& options) {
    const ParameterList listed = ParametersOf(model);
    if (!options.scaledSteps || !(spanSeconds > 0.0L)) return listed;
    ParameterList scaled;
    for (EstimatedParameter p : listed) {
        if (p.target == ParameterTarget::Velocity)
            p.increment = std::min(p.increment, ScaledStepDisplacement / (3.0L * spanSeconds));
        if (p.target == ParameterTarget::Force)
            p.increment = std::min(p.increment, 2.0L * ScaledStepDisplacement / (spanSeconds * spanSeconds));
        scaled.Append(p);
    }
    return scaled;
}

void ApplyCorrections(const CorrectionVector& corrections, ParameterValues& values) {
    for (int j = 1; j <= corrections.Count(); ++j) AddToParameter(corrections.parameters[j - 1], corrections(j), values);
}

FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, const ForceModel& startModel,
                       ObservationSet& observations, FitObserver& observer, WorkerPool* workers,
                       const FitOptions& options) {
    // The fit's own model, whose force values follow the iterations (a copy
    // shares the caller's store of time environments).
    ForceModel model = startModel;
    FitResult result;
    result.iterationNumber = 0;
    result.fitEpoch = observations.fitEpoch;
    result.observationEpochs.reserve(observations.records.size());
    for (const PartialsRecord& record : observations.records) result.observationEpochs.push_back(record.Epoch);
    const Mjd fitEpoch = result.fitEpoch;
    observer.RecordsFormed(observations.records);

    PositionVelocity state = ElementsToState(initialElements, fitEpoch);
    CheckState(state, "initial state");
    observer.StartingElements(initialElements);

    improvedElements = StateToElements(fitEpoch, state.position, state.velocity);
    initialElements = improvedElements;

    state = TrueOfDateToCrs(fitEpoch, state.position, state.velocity);
    Vector3 position = state.position;
    Vector3 velocity = state.velocity;

    const PassEchoSink echo = [&observer](const PassEcho& line) { observer.PassProgress(line); };
    // The store of time environments is to hold every instant of the
    // passes from one iteration to the next: the steps from the fit epoch
    // to the last observation, those announced beyond, eight instants each.
    if (!observations.records.empty()) {
        const Real span = observations.records.back().Epoch - fitEpoch;
        if (span >= 0.0L && span <= MaximumPropagationSpan) {
            const Real step = Propagation<ForceModel>::GridStepFor(model, position, velocity);
            const Real ahead = std::clamp(options.predictionAhead, 0.0L, MaximumPropagationSpan);
            const auto steps = static_cast<std::size_t>((span + ahead) * SecondsPerDay / step) + 2 + DeepLookAheadSteps;
            model.ReserveInstants(steps * IntegratorNodeCount);
        }
    }
    // The rotations of the observation epochs depend on nothing that the
    // iterations change: with shared time-only work they are formed once.
    std::shared_ptr<ObservationRotations> rotations;
    if (workers != nullptr && model.SharesEnvironments())
        rotations = std::make_shared<ObservationRotations>(FormObservationRotations(observations.records, *workers));
    result.rotations = rotations;
    result.options = options;
    const std::size_t n = observations.records.size();
    const Real spanSeconds = n == 0 ? 0.0L : (observations.records.back().Epoch - fitEpoch) * SecondsPerDay;
    const ParameterList parameters = FitParameters(model, spanSeconds, options);
    // The records the next normal equations use (editing), all at first.
    std::vector<char> used(n, 1);
    Real editThreshold = 0.0L;  // m, the threshold that chose the records used
    result.lastSolution.corrections.parameters = parameters;
    result.lastSolution.standardDeviations.parameters = parameters;
    const int lastIteration =
        options.notRun ? 0 : options.untilConverged ? std::max(options.maxIterations, 1) : IterationCount;
    while (result.iterationNumber != lastIteration) {
        ++result.iterationNumber;
        observer.IterationStarted(result.iterationNumber);

        // The passes of the later iterations leave helpers idle: they
        // prepare the prediction's steps after the last observation meanwhile
        // (the steps from the fit epoch on the grid of the first iteration's
        // improved state, which later iterations change by far less than
        // would move it).
        if (result.iterationNumber == 2 && options.predictionAhead > 0.0L && workers != nullptr &&
            workers->Size() > 1 && model.SharesEnvironments() && n > 0)
            AnnouncePrediction(model, fitEpoch, position, velocity, observations.records.back().Epoch,
                               options.predictionAhead);
        if (workers != nullptr)
            ComputePartials(fitEpoch, position, velocity, model, parameters, result.iterationNumber,
                            observations.records, echo, *workers, rotations.get());
        else {
            WorkerPool calling(1);
            ComputePartials(fitEpoch, position, velocity, model, parameters, result.iterationNumber,
                            observations.records, echo, calling, nullptr);
        }
        observer.PartialsComputed(observations.records);
        result.lastSolution = options.editing || options.scaledSteps
                                  ? SolveUsed(observations.records, used, parameters, options.scaledSteps)
                                  : SolveNormalEquations(observations.records, parameters);
        observer.Solved(result.lastSolution);
        CheckRmsBefore(result.lastSolution);
        CheckCorrections(result.lastSolution);
        CheckRmsAfter(result.lastSolution);
        result.rmsAfter.push_back(result.lastSolution.rmsAfter);

        IterationResult iteration;
        iteration.iterationNumber = result.iterationNumber;
        iteration.fitEpoch = fitEpoch;
        iteration.parameters = ParameterValues{position, velocity, model.Values()};
        ApplyCorrections(result.lastSolution.corrections, iteration.parameters);
        iteration.positionChange = Length(iteration.parameters.position - position) * 1000.0L;
        iteration.velocityChange = Length(iteration.parameters.velocity - velocity) * 1000.0L * spanSeconds;
        position = iteration.parameters.position;
        velocity = iteration.parameters.velocity;
        model.SetValues(iteration.parameters.force);
        iteration.solution = result.lastSolution;
        iteration.untilConverged = options.untilConverged;
        result.pointsUsed = result.lastSolution.points;

        // The epochs this solution left out, and those the next one is to
        // leave out: the records whose residual after this correction is
        // above the threshold of the residuals of the records used.
        bool usedChanged = false;
        if (options.editing) {
            const std::vector<ResidualRow>& table = result.lastSolution.table;
            std::vector<Real> lengths;
            for (std::size_t i = 0; i < n; ++i)
                if (used[i]) lengths.push_back(Length(table[i].after));
            const Real threshold =
                lengths.empty() ? EditFloor : std::max(EditScaleMultiple * Median(lengths), EditFloor);
            result.edited.clear();
            for (std::size_t i = 0; i < n; ++i) {
                const Real length = Length(table[i].after);
                if (!used[i])
                    result.edited.push_back({observations.records[i].Epoch, i, length,
                                             "residual above the editing threshold " + Metres(editThreshold)});
                const char next = length <= threshold ? 1 : 0;
                if (next != used[i]) usedChanged = true;
                used[i] = next;
            }
            iteration.editing = true;
            iteration.edited = result.edited;
            iteration.allPoints = 3 * static_cast<long long>(n);
            iteration.editThreshold = threshold;
            editThreshold = threshold;
        }
        result.lastChange = std::max(iteration.positionChange, iteration.velocityChange);
        observer.Corrected(iteration);
        CheckState(PositionVelocity{position, velocity}, "improved state");
        if (options.untilConverged && result.iterationNumber >= 2 && !usedChanged &&
            result.lastChange < ConvergenceTolerance) {
            result.converged = true;
            break;
        }
    }
    result.position = position;
    result.velocity = velocity;
    result.parameters = ParameterValues{position, velocity, model.Values()};

    // The improved elements rebuild the improved state: the prediction and
    // the restoration start from ElementsToState of them.
    state = CrsToTrueOfDate(fitEpoch, position, velocity);
    improvedElements =
        RefineElements(StateToElements(fitEpoch, state.position, state.velocity), state.position, state.velocity);
    if (!IsFinite(improvedElements))
        throw OrbitDomainError("the improved elements of the fit are not finite");
    return result;
}

}  // namespace orbitlib
