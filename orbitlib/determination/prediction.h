// The improved orbit of a determination at epochs: one forward propagation
// from the fit epoch (steps of 600 s, or the model's own step boundaries)
// through the epochs in time order, each state carried to the terrestrial
// frame with the Earth orientation of its epoch.  kovarin's comparison,
// tessoma's table and the module's propagate() and compare() are this loop.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "orbitlib/core/errors.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/integration/propagation.h"

namespace orbitlib {

// An epoch that the forward propagation cannot serve: earlier than the fit
// epoch, or than the epoch before it.  Thrown before anything of that epoch
// is computed, after every earlier epoch has been handed on.
class EpochOrderError : public OrbitDomainError {
public:
    EpochOrderError(std::size_t index, Mjd utc, Mjd earlier, bool beforeFitEpoch, const std::string& what)
        : OrbitDomainError(what), index(index), utc(utc), earlier(earlier), beforeFitEpoch(beforeFitEpoch) {}
    std::size_t index;    // of the epoch, from 0
    Mjd utc;              // the epoch, UTC
    Mjd earlier;          // the epoch it precedes (the fit epoch, or the one before it), UTC
    bool beforeFitEpoch;  // true when it precedes the fit epoch
};

// The orbit at one epoch.
struct PredictedState {
    std::size_t index = 0;    // of the epoch, from 0
    Mjd utc = 0.0L;           // UTC
    PositionVelocity crs;     // km, km/s, CRS
    Matrix3 toTerrestrial;    // CRS -> TRS at the epoch (CrsToTrsMatrixWithPole)
    Vector3 trsPosition;      // km, TRS
    // The TRS state (the velocity relative to the rotating Earth), when
    // PredictionOptions::terrestrialVelocity and no second epoch per row is
    // asked for (then that epoch's state carries it).
    PositionVelocity trs;
};

// The orbit at the epoch alsoAt[index] of a row (PredictionOptions::alsoAt),
// with its own Earth orientation; the TRS velocity when asked.
struct AlsoAtState {
    Mjd utc = 0.0L;        // UTC
    PositionVelocity crs;  // km, km/s, CRS
    PositionVelocity trs;  // km, km/s, TRS (the velocity only when asked)
};

// PredictionHeadStart
// -------------------
// The prediction's first stretch integrated on the worker pool while the
// caller still gathers the epochs: a job builds the propagation of the
// improved orbit and advances it to untilUtc (UTC; the last observation of
// the fit).  The steps of a propagation do not depend on the epochs asked
// for, so when the first epoch is no earlier than untilUtc the propagation
// so advanced is, to the bit, the one that integrating from the start would
// reach at that epoch.  Whatever does not fit (no helper thread, a job still
// queued, a failure in a step, a first epoch before untilUtc) leaves the
// prediction to start from the fit epoch as it would without it, failures
// included.  The destructor waits for a job that is running; a queued one
// is cancelled.
class PredictionHeadStart {
public:
    using PropagationType = Propagation<ForceModel>;
    PredictionHeadStart(const OrbitDetermination& determination, Mjd untilUtc);
    ~PredictionHeadStart();
    PredictionHeadStart(const PredictionHeadStart&) = delete;
    PredictionHeadStart& operator=(const PredictionHeadStart&) = delete;

    // The advanced propagation when it serves a first epoch firstUtc (UTC),
    // otherwise none; once only.
    std::optional<PropagationType> Take(Mjd firstUtc);

private:
    enum class State { Queued, Running, Done, Failed, Cancelled };
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        State state = State::Queued;
        std::optional<OrbitDetermination> determination;
        std::optional<PropagationType> propagation;
    };
    State Settle();

    Mjd until_;  // UTC, the epoch the job advances to
    std::shared_ptr<Shared> shared_;
};

struct PredictionOptions {
    // The TRS velocity of each state (RotationAndRate in place of the
    // rotation alone).
    bool terrestrialVelocity = false;
    // Rotations formed by the fit for its observation epochs: an epoch with
    // the same epoch and Earth orientation takes its rotation from there.
    const ObservationRotations* knownRotations = nullptr;
    // A second epoch per epoch (the same count), evaluated from the same
    // propagation right after it: the exact epoch of a row whose first
    // epoch is the one of the scratch file.
    std::span<const OrientedEpoch> alsoAt;
    // The prediction's first stretch, integrated ahead (may be null).
    PredictionHeadStart* headStart = nullptr;
    // Epochs whose rotations are computed ahead on the pool at most.
    std::size_t block = 1024;
};

// PredictOrbit
// ------------
// The improved orbit of the determination at the epochs in order: one
// propagation from StartState() at the fit epoch; at each epoch the
// integration steps while the end of the current step is earlier than the
// epoch minus 1e-8 day, the CRS state is the step's polynomial at the
// offset of the epoch, and the TRS position its rotation with the epoch's
// pole and UT1 - UTC.  The rotations are formed ahead on the run's pool, a
// block of epochs at a time; the time-only work of the steps too.  The
// results are the same bits on any number of threads.
//
// Given:
//   determination  the result whose improved orbit is propagated
//   epochs         UTC, in time order from the fit epoch
//   options        see PredictionOptions
//   visit          called with each state in order; may throw to stop
// Returned:
//   the integration steps taken
// Throws EpochOrderError for an epoch before the fit epoch or before the
// one before it (after every earlier epoch was visited), OrbitDomainError
// from the propagation, and what visit throws.
long PredictOrbit(const OrbitDetermination& determination, std::span<const OrientedEpoch> epochs,
                  const PredictionOptions& options,
                  const std::function<void(const PredictedState&, const AlsoAtState*)>& visit);

// TableOrbit
// ----------
// The position table of the improved orbit at grid epochs, as tessoma
// tabulates it: one PredictOrbit serves the rows at the epochs as the model
// takes them (ValuesForModel of written, or of the named epochs when
// written is empty: for the classic model the epochs and Earth orientation
// of xyz.tmp's lines), and each row has its point, the state at the named
// epoch with the named epoch's own Earth orientation and the TRS velocity
// relative to the Earth: for the classic model a second evaluation of the
// row's step (PredictionOptions::alsoAt), for the precise model the row's
// own state.
//
// Given:
//   named    the grid epochs, UTC, in time order from the fit epoch
//   written  the same epochs as xyz.tmp's lines were formed (empty: named)
//   options  the head start and the block (the rest is unused)
//   visit    called with each row and its point in order
// Returned:
//   the integration steps taken
// Throws std::invalid_argument for written of another count than named,
// and as PredictOrbit.
long TableOrbit(const OrbitDetermination& determination, std::span<const OrientedEpoch> named,
                std::span<const OrientedEpoch> written, const PredictionOptions& options,
                const std::function<void(const PredictedState& row, const AlsoAtState& point)>& visit);

// A comparison of the predicted with an observed position.
struct ComparedPosition {
    std::size_t index = 0;     // of the observation, from 0
    Mjd utc = 0.0L;            // UTC
    PositionVelocity crs;      // predicted, km, km/s, CRS
    Vector3 predicted;         // km, TRS
    Vector3 observed;          // km, TRS
    Vector3 difference;        // predicted - observed, m, TRS
    Vector3 radialAlongCross;  // the same in the CRS along the predicted state, m (RadialAlongCross)
    // The predicted TRS state (the velocity relative to the rotating
    // Earth), when PredictionOptions::terrestrialVelocity.
    PositionVelocity trs;
};

// CompareOrbit
// ------------
// The prediction at the epochs of observations (in time order from the fit
// epoch), each compared with its observed position: the difference in the
// TRS, and the TRS difference rotated back to the CRS and split along the
// predicted CRS state (RadialAlongCross).  The observations are taken as the
// model takes them (ValuesForModel).
//
// Given:
//   options  the known rotations, the head start and whether the TRS
//            velocity is wanted (the rest is unused)
//   visit    called with each comparison in order
// Returned:
//   the integration steps taken
// Throws as PredictOrbit.
long CompareOrbit(const OrbitDetermination& determination, const Observations& observations,
                  const PredictionOptions& options, const std::function<void(const ComparedPosition&)>& visit);

}  // namespace orbitlib
