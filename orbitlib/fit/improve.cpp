#include "orbitlib/fit/improve.h"

#include <cmath>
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

}  // namespace

void ApplyCorrections(const CorrectionVector& corrections, ParameterValues& values) {
    for (int j = 1; j <= corrections.Count(); ++j) AddToParameter(corrections.parameters[j - 1], corrections(j), values);
}

FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, const ForceModel& startModel,
                       ObservationSet& observations, FitObserver& observer, WorkerPool* workers,
                       int iterations) {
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
            const auto steps = static_cast<std::size_t>(span * SecondsPerDay / step) + 2 + DeepLookAheadSteps;
            model.ReserveInstants(steps * IntegratorNodeCount);
        }
    }
    // The rotations of the observation epochs depend on nothing that the
    // iterations change: with shared time-only work they are formed once.
    std::shared_ptr<ObservationRotations> rotations;
    if (workers != nullptr && model.SharesEnvironments())
        rotations = std::make_shared<ObservationRotations>(FormObservationRotations(observations.records, *workers));
    result.rotations = rotations;
    result.lastSolution.corrections.parameters = ParametersOf(model);
    result.lastSolution.standardDeviations.parameters = ParametersOf(model);
    while (result.iterationNumber < iterations) {
        ++result.iterationNumber;
        observer.IterationStarted(result.iterationNumber);

        if (workers != nullptr)
            ComputePartials(fitEpoch, position, velocity, model, result.iterationNumber, observations.records, echo,
                            *workers, rotations.get());
        else
            ComputePartials(fitEpoch, position, velocity, model, result.iterationNumber, observations.records, echo);
        observer.PartialsComputed(observations.records);
        result.lastSolution = SolveNormalEquations(observations.records, ParametersOf(model));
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
        position = iteration.parameters.position;
        velocity = iteration.parameters.velocity;
        model.SetValues(iteration.parameters.force);
        iteration.solution = result.lastSolution;
        observer.Corrected(iteration);
        CheckState(PositionVelocity{position, velocity}, "improved state");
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
