/*
 * Carries an improved orbit forward from its fit epoch and hands a state per requested epoch to a
 * callback, in order. PredictOrbit is the core loop: it integrates on the calling thread while
 * Earth rotations are prepared in blocks ahead of it, then joins the two per row. TableOrbit and
 * CompareOrbit prepare epochs and options, call PredictOrbit and reshape its states in their own
 * callbacks. PredictionHeadStart can run the first stretch on the worker pool before the epochs
 * are known. Its job and its owner share one mutex-guarded record whose state decides who may
 * touch the propagation, and PredictOrbit claims the result through Take before it builds a
 * propagation of its own.
 */
#include "orbitlib/determination/prediction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/orbit_frames.h"
#include "orbitlib/speed/ordered_look_ahead.h"

namespace orbitlib {

namespace {

std::string ShowEpoch(Mjd utc) { return "MJD " + MjdText(utc); }

// The rotation of an epoch to the TRS, with its rate when asked.
TerrestrialRotationRate RotationOf(const OrientedEpoch& e, bool rates, const ObservationRotations* known) {
    const PoleAndUt1& o = e.orientation;
    if (rates) return RotationAndRate(e.utc, o.xp, o.yp, o.ut1MinusUtc, o.ut1Rate);
    TerrestrialRotationRate m;
    // Known rotations hold a matrix without its rate, so they are consulted only on this path,
    // where no rate was asked for. A lookup that finds nothing falls through to computing the
    // matrix.
    if (known != nullptr)
        if (const Matrix3* found = known->Find(e.utc, o.xp, o.yp, o.ut1MinusUtc)) {
            m.rotation = *found;
            return m;
        }
    m.rotation = CrsToTrsMatrixWithPole(e.utc, o.xp, o.yp, o.ut1MinusUtc).matrix;
    return m;
}

// What one row needs from the look-ahead: the rotation of its own epoch and, when second epochs
// are given, that of the second. Without them the latter stays at its default and is not read.
struct Rotations {
    TerrestrialRotationRate at;
    TerrestrialRotationRate also;
};

}  // namespace

PredictionHeadStart::PredictionHeadStart(const OrbitDetermination& determination, Mjd untilUtc) : until_(untilUtc) {
    const Mjd startUtc = determination.ImprovedElements().epoch;
    // With no pool or nothing to integrate, shared_ stays null and Take later returns none. The
    // negated comparison also turns away a NaN epoch.
    if (!determination.Speed() || !(untilUtc > startUtc)) return;
    // The determination (and with it the worker pool) is held by the shared
    // record, which this object empties on its own thread: the job's copy
    // is gone before it says it has finished, so the pool is never released
    // last by one of its own threads (which cannot join itself).
    auto shared = std::make_shared<Shared>();
    shared->determination.emplace(determination);
    const bool posted = determination.Speed()->Workers().Post([shared, startUtc, untilUtc] {
        std::optional<OrbitDetermination> held;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // The owner may have cancelled while the job waited in the queue. Checking and moving
            // to Running under one lock means that either the cancellation or the start wins, not
            // both.
            if (shared->state != State::Queued) return;
            shared->state = State::Running;
            held = shared->determination;
        }
        State end = State::Done;
        std::optional<PropagationType> propagation;
        try {
            const PositionVelocity start = held->StartState();
            propagation.emplace(held->ImprovedForceModel(), startUtc, start.position, start.velocity);
            propagation->SetLookAheadSteps(DeepLookAheadSteps);
            propagation->AdvanceTo(untilUtc);
        } catch (...) {
            // The exception stops here and becomes a state. Take then yields nothing, and
            // PredictOrbit integrates from the fit epoch itself, on the caller's thread.
            end = State::Failed;
            propagation.reset();
        }
        held.reset();
        std::lock_guard<std::mutex> lock(shared->mutex);
        // The result and the final state are stored under the same lock, so a waiter that sees
        // Done also finds the propagation in place.
        shared->propagation = std::move(propagation);
        shared->state = end;
        shared->finished.notify_all();
    });
    // If the pool did not accept the job, the record is dropped here and the object behaves as if
    // no head start had been asked for.
    if (posted) shared_ = std::move(shared);
}

PredictionHeadStart::~PredictionHeadStart() {
    if (!shared_) return;
    Settle();
    // What the job left is released here, on the owner's thread.
    std::optional<OrbitDetermination> determination;
    // Both locals are declared outside the locked block, so their contents are destroyed after the
    // mutex has been released.
    std::optional<PropagationType> propagation;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        determination = std::move(shared_->determination);
        // A moved-from optional still counts as holding a value, so it is reset explicitly to
        // leave the record empty.
        shared_->determination.reset();
        propagation = std::move(shared_->propagation);
        shared_->propagation.reset();
    }
}

// Brings the job to a final state: a queued one is cancelled, a running one is waited for, and a
// finished one returns at once. Afterwards the state is neither Queued nor Running, so the job no
// longer changes the record.
PredictionHeadStart::State PredictionHeadStart::Settle() {
    if (!shared_) return State::Cancelled;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->state == State::Queued) shared_->state = State::Cancelled;
    shared_->finished.wait(lock, [this] { return shared_->state != State::Running; });
    return shared_->state;
}

std::optional<PredictionHeadStart::PropagationType> PredictionHeadStart::Take(Mjd firstUtc) {
    std::optional<PropagationType> taken;
    // The propagation only moves forward, so one already advanced to 60000.0 cannot serve a first
    // epoch of 59999.5. Equality is accepted.
    if (Settle() == State::Done && until_ <= firstUtc) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        taken = std::move(shared_->propagation);
    }
    // Runs whether or not the propagation was handed over: an unsuitable one is freed, and
    // Cancelled makes a second call return none.
    if (shared_) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->propagation.reset();
        shared_->state = State::Cancelled;
    }
    return taken;
}

long PredictOrbit(const OrbitDetermination& determination, std::span<const OrientedEpoch> epochs,
                  const PredictionOptions& options,
                  const std::function<void(const PredictedState&, const AlsoAtState*)>& visit) {
    const Mjd startUtc = determination.ImprovedElements().epoch;
    WorkerPool* workers = determination.Speed() ? &determination.Speed()->Workers() : nullptr;
    std::optional<Propagation<ForceModel>> advanced;
    if (options.headStart != nullptr && !epochs.empty()) advanced = options.headStart->Take(epochs.front().utc);
    if (!advanced) {
        const PositionVelocity start = determination.StartState();
        advanced.emplace(determination.ImprovedForceModel(), startUtc, start.position, start.velocity);
        // The instants of the steps are known ahead: the store computes
        // their time-only part on the pool while this thread integrates.
        advanced->SetLookAheadSteps(DeepLookAheadSteps);
    }
    Propagation<ForceModel>& propagation = *advanced;

    const bool rates = options.terrestrialVelocity;
    const bool also = !options.alsoAt.empty();
    if (also && options.alsoAt.size() != epochs.size())
        throw std::invalid_argument("the second epochs of the rows differ in number from the epochs");
    // A block of 0 would leave the loop below at the same epoch for ever, so it counts as 1.
    const std::size_t block = std::max<std::size_t>(options.block, 1);
    Mjd previousUtc = startUtc;
    for (std::size_t first = 0; first < epochs.size(); first += block) {
        // The last block may be shorter: 2500 epochs in blocks of 1024 give 1024, 1024 and 452.
        const std::size_t count = std::min(block, epochs.size() - first);
        // The rotations of the block's epochs, formed ahead on the pool
        // while the block is integrated.
        OrderedLookAhead<Rotations> rotations(workers, count, count, [&](std::size_t i) {
            Rotations r;
            // With a second epoch per row, that epoch carries the TRS
            // velocity: the row's own needs its rotation only.
            r.at = RotationOf(epochs[first + i], rates && !also, options.knownRotations);
            if (also) r.also = RotationOf(options.alsoAt[first + i], rates, options.knownRotations);
            return r;
        });
        for (std::size_t i = first; i < first + count; ++i) {
            const OrientedEpoch& e = epochs[i];
            // This test comes before the order tests because comparisons with NaN are false, so a
            // NaN epoch would pass both of them.
            if (!std::isfinite(e.utc) || !std::isfinite(e.orientation.xp) || !std::isfinite(e.orientation.yp) ||
                !std::isfinite(e.orientation.ut1MinusUtc))
                throw OrbitDomainError("epoch " + std::to_string(i) + " of the prediction or its Earth orientation "
                                       "is not finite");
            // Tested before the neighbour order, so an epoch before the fit is reported as such
            // even when it also precedes the previous row. With a fit epoch of 60000, the epochs
            // 60001 and 60000.5 fail at the second with beforeFitEpoch false, while 59999 there
            // sets it true. Equal epochs pass.
            if (e.utc < startUtc)
                throw EpochOrderError(i, e.utc, startUtc, true,
                                      "epoch " + ShowEpoch(e.utc) + " (index " + std::to_string(i) +
                                          ") precedes the fit epoch " + ShowEpoch(startUtc) +
                                          ": the prediction only runs forward from the fit epoch");
            if (e.utc < previousUtc)
                throw EpochOrderError(i, e.utc, previousUtc, false,
                                      "epoch " + ShowEpoch(e.utc) + " (index " + std::to_string(i) +
                                          ") is earlier than the epoch " + ShowEpoch(previousUtc) +
                                          " before it: the epochs must be in time order");
            previousUtc = e.utc;

            PredictedState state;
            state.index = i;
            state.utc = e.utc;
            // No epoch is left out: one in the window of under 1e-8 day after
            // the end of the current step has not made the integration step
            // and is taken from this step's polynomial a little beyond it.
            state.crs = propagation.StateAt(e.utc);
            const Rotations r = rotations.Take();
            state.toTerrestrial = r.at.rotation;
            state.trsPosition = MatrixTimesVector(r.at.rotation, state.crs.position);
            if (rates && !also) state.trs = CrsToTrsState(r.at, state.crs);
            if (!also) {
                visit(state, nullptr);
                continue;
            }
            // The row's second epoch differs from the first by less than the
            // window of 1e-8 day, so it is served by the same step.
            const OrientedEpoch& a = options.alsoAt[i];
            AlsoAtState second;
            second.utc = a.utc;
            // Evaluates within the current step instead of calling StateAt, so the second epoch
            // cannot advance the integration that the next row continues from.
            second.crs = propagation.EvaluateAtOffset(propagation.OffsetInStep(a.utc));
            if (rates) {
                second.trs = CrsToTrsState(r.also, second.crs);
            } else {
                second.trs.position = MatrixTimesVector(r.also.rotation, second.crs.position);
            }
            // The second state is a local of this row, so the pointer is valid only during the
            // call.
            visit(state, &second);
        }
    }
    return propagation.StepCount();
}

long TableOrbit(const OrbitDetermination& determination, std::span<const OrientedEpoch> named,
                std::span<const OrientedEpoch> written, const PredictionOptions& options,
                const std::function<void(const PredictedState& row, const AlsoAtState& point)>& visit) {
    if (!written.empty() && written.size() != named.size())
        throw std::invalid_argument("the written grid epochs differ in number from the named ones");
    const bool rounded = KeepsPositionsFileValues(determination.Model());
    // Declared at function level because the span passed to PredictOrbit refers to this storage
    // throughout the run.
    std::vector<OrientedEpoch> rows;
    if (rounded) {
        const std::span<const OrientedEpoch> source = written.empty() ? named : written;
        rows = ValuesForModel(determination.Model(), std::vector<OrientedEpoch>(source.begin(), source.end()));
    }
    PredictionOptions table;
    table.terrestrialVelocity = true;
    table.headStart = options.headStart;
    table.block = options.block;
    // Second epochs are set only for rounded rows, so the callback below receives a non-null
    // pointer in exactly that case.
    if (rounded) table.alsoAt = named;
    return PredictOrbit(determination, rounded ? std::span<const OrientedEpoch>(rows) : named, table,
                        [&](const PredictedState& s, const AlsoAtState* exact) {
                            if (exact != nullptr) {
                                visit(s, *exact);
                                return;
                            }
                            // The row was computed at the named epoch itself, so its state doubles
                            // as the point. Its TRS velocity is filled because rates are on and no
                            // second epochs were given.
                            AlsoAtState own;
                            own.utc = s.utc;
                            own.crs = s.crs;
                            own.trs = s.trs;
                            visit(s, own);
                        });
}

long CompareOrbit(const OrbitDetermination& determination, const Observations& observations,
                  const PredictionOptions& options, const std::function<void(const ComparedPosition&)>& visit) {
    const Observations values = ValuesForModel(determination.Model(), observations);
    // All positions are checked before the propagation starts, so a bad one late in the list fails
    // before the first visit.
    for (std::size_t i = 0; i < values.size(); ++i)
        for (int k = 1; k <= 3; ++k)
            if (!std::isfinite(values[i].position(k)))
                throw OrbitDomainError("the observed position " + std::to_string(i) + " of the comparison is not finite");
    std::vector<OrientedEpoch> epochs;
    epochs.reserve(values.size());
    for (const Observation& o : values) epochs.push_back(o.Epoch());
    PredictionOptions comparison;
    comparison.knownRotations = options.knownRotations;
    comparison.terrestrialVelocity = options.terrestrialVelocity;
    comparison.headStart = options.headStart;
    comparison.block = options.block;
    return PredictOrbit(determination, epochs, comparison, [&](const PredictedState& s, const AlsoAtState*) {
        ComparedPosition c;
        c.index = s.index;
        c.utc = s.utc;
        c.crs = s.crs;
        c.predicted = s.trsPosition;
        c.trs = s.trs;
        c.observed = values[s.index].position;
        // Positions are in km and the difference in metres: 7000.001 predicted against 7000.000
        // observed gives 1 m.
        for (int k = 1; k <= 3; ++k) c.difference(k) = (c.predicted(k) - c.observed(k)) * MetresPerKilometre;
        // The TRS difference rotated back to the CRS, along the predicted
        // CRS state.
        const Vector3 celestial =
            MetresPerKilometre * MatrixTimesVector(Transpose(s.toTerrestrial), c.predicted - c.observed);
        // The transpose of a rotation is its inverse, so the vector passed here keeps the length
        // of the TRS difference and is already in metres.
        c.radialAlongCross = RadialAlongCross(s.crs.position, s.crs.velocity, celestial);
        visit(c);
    });
}

}  // namespace orbitlib
