// The orbit improvement: four iterations of least squares on the state
// vector at the epoch of the first observation and the force parameters of
// the model's recipe (ParametersOf), against observed terrestrial
// positions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/fit/partials_record.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/speed/worker_pool.h"

namespace orbitlib {

// Iterations of every improvement (no convergence test).
inline constexpr int IterationCount = 4;

// The state and force values after the corrections of one iteration.
struct IterationResult {
    int iterationNumber = 0;
    Mjd fitEpoch = 0.0L;              // UTC
    ParameterValues parameters;       // CRS at fitEpoch
    NormalEquationsResult solution;   // the normal equations of the iteration
};

// What the improvement leaves besides the element sets and the model's
// improved force values.
struct FitResult {
    Mjd fitEpoch = 0.0L;         // UTC, the epoch of the first observation
    int iterationNumber = 0;     // 4 after a complete improvement
    Vector3 position;            // improved state, km, CRS at fitEpoch
    Vector3 velocity;            // km/s, CRS at fitEpoch
    NormalEquationsResult lastSolution;  // the normal equations of the last iteration
    std::vector<Real> rmsAfter;          // m, "RMS error in metr" of each iteration
    ParameterValues parameters{};        // the improved parameters, CRS at fitEpoch
    std::vector<Mjd> observationEpochs;  // UTC, of the records in time order
    // The rotations of the observation epochs to the TRS that the fit
    // formed once for its iterations (null when it formed none): the
    // comparison takes them at the epochs it shares with the fit.
    std::shared_ptr<const ObservationRotations> rotations;
};

// What the improvement tells as it goes, in this order: the elements it
// starts from, then per iteration its number, the progress of the passes,
// the computed records, the solution and the corrected state.  The report,
// the console and the scratch file der.tmp are kept from these values at
// the edge; an observer may throw to stop the fit.
class FitObserver {
public:
    virtual ~FitObserver() = default;
    // The records of the observations, before anything else of the fit.
    virtual void RecordsFormed(const std::vector<PartialsRecord>&) {}
    // The initial elements carried to the fit epoch.
    virtual void StartingElements(const ElementSet&) {}
    virtual void IterationStarted(int /*iterationNumber*/) {}
    virtual void PassProgress(const PassEcho&) {}
    // The records with this iteration's residuals and partials; the
    // observer may replace them by what it has kept (the solution is formed
    // from the records as returned).
    virtual void PartialsComputed(std::vector<PartialsRecord>&) {}
    virtual void Solved(const NormalEquationsResult&) {}
    virtual void Corrected(const IterationResult&) {}
};

// The observations of the fit: the records in time order with Epoch,
// Observed, PoleX, PoleY and Ut1MinusUtc filled, and the fit epoch (the epoch
// of the first).
struct ObservationSet {
    Mjd fitEpoch = 0.0L;                    // UTC
    std::vector<PartialsRecord> records;
};

// ApplyCorrections
// ----------------
// Adds the corrections to the state and the force values, parameter by
// parameter, each where its parameter points (AddToParameter).
//
// Given:
//   corrections            in the units of the parameters
// Given and returned:
//   values                 km, km/s, CRS; the force values in their units
void ApplyCorrections(const CorrectionVector& corrections, ParameterValues& values);

// ImproveOrbit
// ------------
// The whole improvement: the initial elements carried to FitEpoch
// (ElementsToState, true equator and equinox of date) and handed to the
// observer; their elements at FitEpoch become the initial elements; the state
// is turned into the CRS (TrueOfDateToCrs) and improved by four iterations of
// ComputePartials, SolveNormalEquations (each solution checked by
// CheckRmsBefore, CheckCorrections and CheckRmsAfter once the observer has
// had it) and ApplyCorrections; the improved state goes back to the true
// equator and equinox of date (CrsToTrueOfDate) and into the improved
// elements (StateToElements, then RefineElements, so that ElementsToState of
// them gives back the improved state).  Every epoch is UTC: FitEpoch (the
// fit epoch of the observations, that of their first record), the epochs
// of the records and those of the element sets.
//
// Given:
//   observations      the records and the fit epoch (records are completed
//                     by each iteration)
//   observer          told of every step
//   workers           the pool that runs the passes of ComputePartials
//                     side by side (null: all on the calling thread)
//   iterations        how many (IterationCount; 0 for a fit that is not to
//                     run: the elements are carried to FitEpoch and told,
//                     the improved state is the unimproved one)
// Given and returned:
//   initialElements   in: the elements of the initial-orbit reader;
//                     out: the elements of the unimproved state at FitEpoch
//   model             the force model with the starting force values (the
//                     parameters' start values, 0, in both programs); the
//                     caller's model is not changed: the improved values
//                     are those of the result
// Returned:
//   improvedElements  the elements of the improved state at FitEpoch, which
//                     rebuild that state to the rounding
//   FitEpoch, the iteration count and the improved CRS state
// Throws OrbitDomainError for an orbit that leaves the domain of the elements
// or becomes non-finite, and whatever the observer throws.
FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, const ForceModel& startModel,
                       ObservationSet& observations, FitObserver& observer, WorkerPool* workers = nullptr,
                       int iterations = IterationCount);

}  // namespace orbitlib
