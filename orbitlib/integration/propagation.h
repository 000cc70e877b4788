// One forward propagation of an orbit from a start state, sampled at output
// epochs in non-decreasing order: the loop shared by the fit's passes, the
// prediction and the position table.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "orbitlib/core/constants.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/integration/gauss_radau.h"

namespace orbitlib {

// The step of every propagation, s; always forward.
inline constexpr Real PropagationStep = 600.0L;
// An output epoch no more than this after the end of the current step is
// served from that step (by a slight extrapolation), day.
inline constexpr Real StepEndTolerance = 1.0e-8L;
// The longest span from the start epoch to an output epoch, days: a year,
// some 53 000 steps.  The fit, the prediction and the position table work
// over days; an epoch years away is a damaged input (a mistyped year in an
// SP3 epoch line, the wrong comparison file), which would keep the
// integration stepping for hours only to give a meaningless orbit.
inline constexpr Real MaximumPropagationSpan = 366.0L;
// A grid step of a right-hand side with step boundaries turns the orbit
// through at most this angle at the speed of its perigee, rad: a step of
// 600/n s (n whole), n the least that keeps within it.  A navigation
// satellite (0.09 rad in 600 s) and a geostationary one (0.04 rad) keep the
// 600-s step; a low orbit (0.6 to 0.7 rad in 600 s) takes 300 s, a
// transfer or Molniya orbit at its perigee (0.8 to 0.95 rad) 200 s.  Over
// a day each stays within some 2 mm of a converged integration, where
// 600-s steps of a low orbit leave up to 4 cm in sunlight and those of a
// transfer orbit decimetres at its perigee.
inline constexpr Real MaximumStepAngle = 0.36L;
// The shortest grid step chosen so, s (an orbit below the Earth's surface
// asks for less).
inline constexpr Real ShortestGridStep = 10.0L;

// GridStepOf
// ----------
// The grid step of a propagation with step boundaries from its start
// state (position km, velocity km/s, geocentric, GM km^3/s^2): 600/n s with
// n the least whole number for which 600/n s at the angular speed of the
// perigee of the osculating orbit, |r x v| / q^2 with q = |r x v|^2 /
// (GM (1 + e)) its perigee distance, is at most MaximumStepAngle; never
// shorter than ShortestGridStep.  A state without angular momentum or not
// finite gets the shortest.
inline Real GridStepOf(const Vector3& position, const Vector3& velocity, Real gm) {
    const Vector3 h = Cross(position, velocity);
    const Real h2 = Dot(h, h);
    const Real perigee = PerigeeDistance(position, velocity, gm);
    const Real rate = std::sqrt(h2) / (perigee * perigee);
    const Real most = PropagationStep / ShortestGridStep;
    if (!(rate > 0.0L) || !std::isfinite(rate)) return ShortestGridStep;
    const Real n = std::ceil(PropagationStep * rate / MaximumStepAngle);
    if (!(n < most)) return ShortestGridStep;
    return n <= 1.0L ? PropagationStep : PropagationStep / n;
}

// The steps a long propagation announces ahead to a right-hand side that
// prepares its time-only work on other threads (four hours of 600-s steps,
// two of 300-s ones): enough for the
// helpers to keep ahead of the integration, little enough to hold.
inline constexpr int DeepLookAheadSteps = 24;

// GridStepInstants
// ----------------
// The UTC instants at which a propagation from startUtc on a grid of h
// seconds evaluates its steps firstStep .. firstStep + steps - 1 (step 0
// starts at the start epoch): the start of each step and its seven nodes,
// formed to the bit as the integrator forms them (each start the one
// before + h/86400 on the UtcClock of the start epoch, each node the start
// + h times its fraction / 86400, read back as UTC).  The prediction's
// instants, for the look-ahead to prepare before the prediction starts.
inline std::vector<Mjd> GridStepInstants(Mjd startUtc, Real h, long firstStep, long steps) {
    std::vector<Mjd> instants;
    if (!(h > 0.0L) || steps <= 0 || firstStep < 0) return instants;
    const UtcClock clock(startUtc);
    Real nodeDays[IntegratorNodeCount + 1] = {};
    for (int k = 2; k <= IntegratorNodeCount; ++k) nodeDays[k] = (h * NodeFractionTable[k - 1].fraction) / SecondsPerDay;
    Mjd start = clock.FromUtc(startUtc);
    for (long k = 0; k < firstStep; ++k) start = start + h / SecondsPerDay;
    instants.reserve(static_cast<std::size_t>(steps) * IntegratorNodeCount);
    for (long k = 0; k < steps; ++k) {
        instants.push_back(clock.ToUtc(start));
        for (int n = 2; n <= IntegratorNodeCount; ++n) instants.push_back(clock.ToUtc(start + nodeDays[n]));
        start = start + h / SecondsPerDay;
    }
    return instants;
}

// Propagation
// -----------
// The integrator with its current step: start t0, x0, v0 and end t, x, v,
// every epoch of it UTC.  Construction runs InitIntegratorConstants and
// ResetIntegrator and sets t0 = t = the start epoch, x0 = x, v0 = v = the
// start state.  For an output epoch t_out (UTC), AdvanceTo calls
// IntegrationStep(600 s) while t < t_out - 1e-8 day; the state at t_out is
// then EvaluateStep((t_out - t0) 86400 s) within the
// current step, so epochs inside one step share it and an epoch at the start
// epoch returns the start state exactly.
//
// The steps count the UtcClock of the start epoch: elapsed SI seconds from
// the start, read as UTC, so a step across a leap second lasts its 600 s as
// any other.  Every epoch given to or returned by the propagation, and
// every epoch the right-hand side is told, is UTC, converted by the clock;
// while no leap second lies between the start epoch and an epoch the clock
// is the identity, so such a propagation counts the same UTC values, to the
// bit, as one that counts UTC.
//
// The right-hand side is a callable
//     void(Mjd utc, const Vector3& position, const Vector3& velocity, Vector3& acceleration)
// (epoch UTC; km, km/s, km/s^2 in the frame of integration), held by value.
//
// A right-hand side with members HasStepBoundaries() and
// StepBoundaryInStep(t0, t1, h, positionAt) (t0 the start of the step and
// t1 the grid point it runs to, both UTC; the precise force model: the
// entries into and exits from the Earth's shadow) gets steps that end where
// its force has a kink: when HasStepBoundaries() is true, each step runs to
// the next point of the 600-s grid of the start epoch (the instants a
// propagation without boundaries steps through, to the bit) and is first
// taken on trial; when StepBoundaryInStep finds an offset s in it (from the
// positions of the trial step's polynomial), the trial is undone and the
// step taken to s instead, and the following step ends on the grid again.
// So the steps of several propagations of nearly the same orbit share their
// instants everywhere but next to a boundary.  Without boundaries every step
// is one of 600 s.
//
// The grid of such a right-hand side is one of GridStepOf the start state
// (with the right-hand side's GravitationalParameter()), or the step given
// to the constructor: 600 s for a navigation or geostationary orbit, 300 s
// for a low one, 200 s for a transfer or Molniya orbit.  On a grid of 600
// s every step takes the integrator's four fixed corrector passes, so such
// an orbit gets the bits of a propagation without boundaries wherever it
// crosses none.  On a finer grid every step iterates its corrector to
// convergence, and a step whose length differs from the one before (a
// step to a boundary, and the one after it) starts its corrector afresh:
// the differences of a step of another length, extrapolated, are a
// predictor far off, and four passes, each of which shrinks its error only
// by some (h w)^2 (0.46 for a low orbit in 600 s), leave metres a day.
//
// The steps that end off the grid (to a boundary, and from one to the grid)
// are not announced (GaussRadauIntegrator::SetStepsUnannounced): the
// look-ahead stays on the grid, where the steps of every pass and
// iteration meet, instead of announcing a window of steps of the length of
// a step to a boundary, whose instants no propagation ever reaches.
//
// Output epochs must not precede the start of the current step: the
// integration only moves forward, and an earlier epoch would be a
// backward extrapolation of the step polynomial (before the first step, a
// straight line).  AdvanceTo refuses such an epoch with OrbitDomainError;
// epochs in non-decreasing order from the start epoch never meet it.  An
// epoch that is not finite, or more than MaximumPropagationSpan after the
// start epoch, is refused the same way.
template <class RightHandSide>
class Propagation {
public:
    using IntegratorType = GaussRadauIntegrator<RightHandSide>;

    // Given:
    //   rightHandSide    the equations of motion
    //   utcEpoch         start epoch, UTC
    //   position         km, frame of integration
    //   velocity         km/s, frame of integration
    //   gridStep         the grid step of a right-hand side with boundaries, s
    //                    (0: GridStepOf the start state); ignored without
    Propagation(RightHandSide rightHandSide, Mjd utcEpoch, const Vector3& position, const Vector3& velocity,
                Real gridStep = 0.0L)
        : integrator_(std::move(rightHandSide)),
          epoch_(UtcClock(utcEpoch).FromUtc(utcEpoch)),
          startTime_(epoch_),
          startPosition_(position),
          startVelocity_(velocity),
          endTime_(epoch_),
          endPosition_(position),
          endVelocity_(velocity) {
        integrator_.InitIntegratorConstants();
        integrator_.ResetIntegrator();
        integrator_.SetClock(UtcClock(utcEpoch));
        if constexpr (requires(const RightHandSide& rhs) { rhs.HasStepBoundaries(); }) {
            if (integrator_.Rhs().HasStepBoundaries()) {
                gridStep_ = gridStep > 0.0L ? gridStep : GridStepFor(integrator_.Rhs(), position, velocity);
                if (gridStep_ != PropagationStep) integrator_.SetCorrectorPasses(IntegratorType::MaxCorrectorPasses);
            }
        }
    }

    // The grid step of a propagation of this right-hand side from the
    // state position, velocity (km, km/s): GridStepOf with its
    // GravitationalParameter() when it has one and step boundaries, else
    // PropagationStep.
    static Real GridStepFor(const RightHandSide& rhs, const Vector3& position, const Vector3& velocity) {
        if constexpr (requires { rhs.HasStepBoundaries(); rhs.GravitationalParameter(); }) {
            if (rhs.HasStepBoundaries()) return GridStepOf(position, velocity, rhs.GravitationalParameter());
        }
        return PropagationStep;
    }

    // AdvanceTo
    // ---------
    // Steps until the end of the current step is no earlier than
    // utc - 1e-8 day.  utc: the output epoch, UTC, not before StepStart().
    void AdvanceTo(Mjd utc) {
        // An infinite epoch would never be reached, and a NaN compares false
        // with everything; neither is a time.
        if (!std::isfinite(utc))
            throw OrbitDomainError("output epoch " + Show(utc) + " is not a finite time");
        const Mjd t = Clock().FromUtc(utc);
        if (t - epoch_ > MaximumPropagationSpan)
            throw OrbitDomainError("output epoch " + Show(utc) + " lies more than " +
                                   std::to_string(static_cast<int>(MaximumPropagationSpan)) +
                                   " days after the start epoch " +
                                   Show(Epoch()) + ": the propagation covers at most a year");
        if (t < startTime_)
            throw OrbitDomainError("output epoch " + Show(utc) + " precedes the start " + Show(StepStart()) +
                                   " of the current integration step; epochs must be in non-decreasing "
                                   "order from the start epoch " + Show(Epoch()));
        while (endTime_ < t - StepEndTolerance) {
            if constexpr (requires(const RightHandSide& rhs) { rhs.HasStepBoundaries(); }) {
                if (integrator_.Rhs().HasStepBoundaries()) {
                    BoundedStep();
                    ++stepCount_;
                    continue;
                }
            }
            integrator_.IntegrationStep(PropagationStep, startTime_, startPosition_, startVelocity_, endTime_,
                                        endPosition_, endVelocity_);
            ++stepCount_;
        }
    }

    // The steps beyond the current one whose instants the right-hand side is
    // told before each step (GaussRadauIntegrator::SetLookAheadSteps).
    void SetLookAheadSteps(int steps) { integrator_.SetLookAheadSteps(steps); }

    // The offset of the epoch utc (UTC) from the start of the current step, s.
    Real OffsetInStep(Mjd utc) const { return (Clock().FromUtc(utc) - startTime_) * SecondsPerDay; }

    // Position (km) and velocity (km/s) s seconds after the start of the
    // current step, from the step polynomial.
    PositionVelocity EvaluateAtOffset(Real s) const {
        PositionVelocity state;
        integrator_.EvaluateStep(s, startPosition_, startVelocity_, state.position, state.velocity);
        return state;
    }

    // StateAt
    // -------
    // AdvanceTo(utc), then the state at the offset (utc - StepStart()) 86400 s.
    //
    // Given:
    //   utc     output epoch, UTC, not before StepStart()
    // Returned:
    //   position km, velocity km/s, frame of integration
    PositionVelocity StateAt(Mjd utc) {
        AdvanceTo(utc);
        return EvaluateAtOffset(OffsetInStep(utc));
    }

    // The start epoch, and the start and end of the current step, UTC.
    Mjd Epoch() const { return Clock().ToUtc(epoch_); }
    Mjd StepStart() const { return Clock().ToUtc(startTime_); }
    Mjd StepEnd() const { return Clock().ToUtc(endTime_); }
    // The clock the steps count.
    const UtcClock& Clock() const { return integrator_.Clock(); }
    const Vector3& StepStartPosition() const { return startPosition_; }
    const Vector3& StepStartVelocity() const { return startVelocity_; }
    const Vector3& StepEndPosition() const { return endPosition_; }
    const Vector3& StepEndVelocity() const { return endVelocity_; }
    // Steps taken since the start epoch.
    long StepCount() const { return stepCount_; }
    // The grid step, s (PropagationStep without boundaries).
    Real GridStep() const { return gridStep_; }

    // The integrator of the current step (StepCoefficients and the rest).
    const IntegratorType& Integrator() const { return integrator_; }
    RightHandSide& Rhs() { return integrator_.Rhs(); }
    const RightHandSide& Rhs() const { return integrator_.Rhs(); }

private:
    // One step to the next grid point, or to the first boundary before it.
    void BoundedStep() {
        // The grid point after lastGrid_, formed as a step end is formed.
        const Mjd nextGrid = lastGrid_ + gridStep_ / SecondsPerDay;
        const bool onGrid = endTime_ == lastGrid_;
        const Real h = onGrid ? gridStep_ : (nextGrid - endTime_) * SecondsPerDay;
        const typename IntegratorType::StepState saved = integrator_.SaveStepState();
        const Mjd t0 = endTime_;
        const Vector3 x0 = endPosition_;
        const Vector3 v0 = endVelocity_;
        OffGrid(!onGrid);
        StartStep(h);
        integrator_.IntegrationStep(h, startTime_, startPosition_, startVelocity_, endTime_, endPosition_,
                                    endVelocity_);
        const auto boundary = integrator_.Rhs().StepBoundaryInStep(
            Clock().ToUtc(t0), Clock().ToUtc(nextGrid), h, [this](Real s) { return EvaluateAtOffset(s).position; });
        if (boundary) {
            integrator_.RestoreStepState(saved);
            endTime_ = t0;
            endPosition_ = x0;
            endVelocity_ = v0;
            OffGrid(true);
            StartStep(*boundary);
            integrator_.IntegrationStep(*boundary, startTime_, startPosition_, startVelocity_, endTime_,
                                        endPosition_, endVelocity_);
            lastLength_ = *boundary;
            return;
        }
        endTime_ = nextGrid;
        lastGrid_ = nextGrid;
        lastLength_ = h;
    }

    // On a fine grid, a step of another length than the last one starts its
    // corrector afresh.
    void StartStep(Real h) {
        if (gridStep_ != PropagationStep && h != lastLength_) integrator_.ResetPredictor();
    }

    // Tells the integrator whether the next steps end off the grid.
    void OffGrid(bool off) {
        if (off == offGrid_) return;
        offGrid_ = off;
        integrator_.SetStepsUnannounced(off);
    }

    // An epoch of any time scale as text for a message.
    static std::string Show(Mjd epoch) {
        char buffer[48];
        // Fixed-point for dates, exponential for a value too large for the
        // buffer (a damaged input), so that the message shows the number.
        std::snprintf(buffer, sizeof buffer, std::fabs(epoch) < 1e15L ? "%.10Lf" : "%.10Le", epoch);
        return buffer;
    }

    IntegratorType integrator_;
    // The epochs of the steps, readings of Clock().
    Mjd epoch_;       // the start epoch
    Mjd startTime_;   // the start of the current step
    Vector3 startPosition_;
    Vector3 startVelocity_;
    Mjd endTime_;     // the end of the current step
    Vector3 endPosition_;
    Vector3 endVelocity_;
    Mjd lastGrid_ = endTime_;  // the last point of the grid reached (bounded steps)
    Real gridStep_ = PropagationStep;  // s
    Real lastLength_ = 0.0L;           // the length of the last bounded step, s
    bool offGrid_ = false;             // the steps now taken end off the grid
    long stepCount_ = 0;
};

}  // namespace orbitlib
