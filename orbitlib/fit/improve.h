// The orbit improvement: iterations of least squares on the state vector at
// the epoch of the first observation and the force parameters of the
// model's recipe (ParametersOf), against observed terrestrial positions:
// four (the classic model), or until the corrections settle (FitOptions),
// with data editing when asked.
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

// Iterations of an improvement without a convergence test (the classic
// model's fit).
inline constexpr int IterationCount = 4;

// Data editing: after each iteration an epoch whose 3-D residual after the
// correction exceeds EditScaleMultiple times the median 3-D residual of the
// epochs used, and at least EditFloor, is left out of the next normal
// equations; an epoch left out comes back once its residual is below that
// threshold again.  For Gaussian noise of sigma per coordinate the median
// 3-D residual is about 1.54 sigma, so the threshold is near 7.7 sigma: clean
// data lose no epoch, and the floor keeps a fit of a few centimetres from
// editing its own noise.
inline constexpr Real EditScaleMultiple = 5.0L;
inline constexpr Real EditFloor = 0.1L;  // m

// Iterating until the corrections settle: a fit has converged when the
// change of the state of its last iteration, the largest of |dr| and
// |dv| T (T the span of the observations), is below ConvergenceTolerance
// and the epochs used did not change; it stops there or after
// MaxIterations (then it has not converged).
inline constexpr Real ConvergenceTolerance = 0.001L;  // m
inline constexpr int MaxIterations = 15;

// The finite-difference increments scaled to the arc: a velocity increment
// displaces the orbit by some 3 dv T along the track over the span T, a
// force increment dF by dF T^2 / 2; both are chosen to displace it by about
// ScaledStepDisplacement over the arc (and never more than the parameter's
// own increment), so that the differences stay in the linear range on arcs
// of weeks.
inline constexpr Real ScaledStepDisplacement = 0.1L;  // km

// How an improvement runs.
struct FitOptions {
    bool editing = false;          // data editing (EditScaleMultiple, EditFloor)
    bool untilConverged = false;   // iterate until converged, else IterationCount
    bool scaledSteps = false;      // increments scaled to the arc (FitParameters)
    int maxIterations = MaxIterations;  // untilConverged: the iterations allowed
    bool notRun = false;           // no iteration at all (a fit the observations cannot determine)
    // Days after the last observation whose prediction (the propagation of
    // the improved orbit from the fit epoch) the helper threads that the
    // passes leave idle prepare from the second iteration on: the time-only
    // work of its steps, announced to the model's store (0: none).
    Real predictionAhead = 0.0L;
    friend bool operator==(const FitOptions&, const FitOptions&) = default;
};

// An epoch that the last normal equations of the fit left out.
struct EditedEpoch {
    Mjd utc = 0.0L;            // UTC
    std::size_t index = 0;     // of the record, from 0
    Real residual = 0.0L;      // m, 3-D, after the last correction
    std::string reason;
};

// FitParameters
// -------------
// The parameters of the model's list with their increments: as listed, or
// with scaledSteps those of velocity and force scaled to the span of the
// observations (ScaledStepDisplacement).
ParameterList FitParameters(const ForceModel& model, Real spanSeconds, const FitOptions& options);

// The state and force values after the corrections of one iteration.
struct IterationResult {
    int iterationNumber = 0;
    Mjd fitEpoch = 0.0L;              // UTC
    ParameterValues parameters;       // CRS at fitEpoch
    NormalEquationsResult solution;   // the normal equations of the iteration
    // With editing: the epochs the solution left out, the points of all
    // records, and the threshold of the next iteration's editing (m).
    bool editing = false;
    std::vector<EditedEpoch> edited;
    long long allPoints = 0;
    Real editThreshold = 0.0L;
    // The change of the state by this iteration's corrections (m): |dr| and
    // |dv| T.
    Real positionChange = 0.0L;
    Real velocityChange = 0.0L;
    bool untilConverged = false;  // the fit iterates until converged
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
    FitOptions options{};
    // Whether the corrections settled (untilConverged), and the change of
    // the state by the last iteration (m, the larger of |dr| and |dv| T).
    bool converged = false;
    Real lastChange = 0.0L;
    // The epochs the last normal equations left out (editing), and the
    // points those equations used.
    std::vector<EditedEpoch> edited;
    long long pointsUsed = 0;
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
// is turned into the CRS (TrueOfDateToCrs) and improved by iterations (four,
// or with options.untilConverged until converged, at most
// options.maxIterations) of ComputePartials (on the increments of
// FitParameters), SolveNormalEquations (with editing on the records used,
// with scaledSteps on equilibrated partials and with the inverse checked,
// CheckedInverseOnKept; each solution checked by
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
//   options           editing, iterating until converged, scaled increments
//                     (the default: none, the classic model's four
//                     iterations on all records; notRun for a fit that is not
//                     to run: the elements are carried to FitEpoch and told,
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
//   FitEpoch, the iteration count, the improved CRS state, whether the fit
//   converged, the edited epochs and the points used
// Throws OrbitDomainError for an orbit that leaves the domain of the elements
// or becomes non-finite, and whatever the observer throws.
FitResult ImproveOrbit(ElementSet& initialElements, ElementSet& improvedElements, const ForceModel& startModel,
                       ObservationSet& observations, FitObserver& observer, WorkerPool* workers = nullptr,
                       const FitOptions& options = {});

}  // namespace orbitlib
