// Everhart's implicit Runge-Kutta integrator of order 15 with Gauss-Radau
// spacings, for the second-order system r'' = a(t, r, r'), as a fixed-step
// integrator with dense output inside the last step.
//
// Reference: E. Everhart, "An efficient integrator that uses Gauss-Radau
// spacings", in A. Carusi and G. B. Valsecchi (eds.), Dynamics of Comets:
// Their Origin and Evolution, IAU Colloq. 83, Reidel (1985), pp. 185-202.
//
// Each step of h seconds evaluates the right-hand side at the start of the
// step and four times at each of the seven Gauss-Radau nodes (29 calls), or,
// when SetCorrectorPasses allows more, until its corrector has converged;
// there is no error estimate and no step-size control.  Inside a step the
// acceleration is the polynomial a(s) = sum_k StepCoefficients[k] s^(k-1), s in
// seconds from the start of the step, and EvaluateStep integrates it twice to
// give the position and velocity at any s.
//
// Every number is an 80-bit extended real, and the order of the operations is
// fixed (sums in index order, divisions as products with reciprocals formed
// once), so that two runs give the same bits.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/vectors.h"
#include "orbitlib/frames/time_scales.h"

namespace orbitlib {

// Number of nodes per step: the start of the step and seven Radau points.
inline constexpr int IntegratorNodeCount = 8;

// One node of the step: its position as a fraction of the step.  Row 1 is the
// start of the step; rows 2..8 are the seven roots x in (0, 1) of
// P7(2x - 1) + P8(2x - 1), P_n the Legendre polynomials, in increasing order.
struct NodeFractionRow {
    Real fraction;
};
inline constexpr NodeFractionRow NodeFractionTable[] = {
    {0.0L},
    {0.056262560536922146L},
    {0.180240691736892365L},
    {0.352624717113169637L},
    {0.547153626330555383L},
    {0.734210177215410532L},
    {0.885320946839095768L},
    {0.977520613561287501L},
};
static_assert(std::size(NodeFractionTable) == IntegratorNodeCount, "eight nodes per step");

// The factors of the twice-integrated polynomial, k = 1..8: 1/k for the
// velocity and 1/(k(k+1)) for the position.
struct IntegrationFactorRow {
    Real velocity;  // 1/k
    Real position;  // 1/(k(k+1))
};
inline constexpr IntegrationFactorRow IntegrationFactorTable[] = {
    {1.0L / 1.0L, 1.0L / 2.0L},
    {1.0L / 2.0L, 1.0L / 6.0L},
    {1.0L / 3.0L, 1.0L / 12.0L},
    {1.0L / 4.0L, 1.0L / 20.0L},
    {1.0L / 5.0L, 1.0L / 30.0L},
    {1.0L / 6.0L, 1.0L / 42.0L},
    {1.0L / 7.0L, 1.0L / 56.0L},
    {1.0L / 8.0L, 1.0L / 72.0L},
};
static_assert(std::size(IntegrationFactorTable) == IntegratorNodeCount, "one factor pair per node");

// The constants of the integrator, indexed from 1 as the formulas are
// (element 0 unused).
struct IntegratorConstants {
    std::array<Real, IntegratorNodeCount + 1> nodeFraction{};
    std::array<Real, IntegratorNodeCount + 1> velocityFactor{};  // 1/k
    std::array<Real, IntegratorNodeCount + 1> positionFactor{};  // 1/(k(k+1))
};

// A record of the step history: the start of a step and the value of the
// first divided difference at the end of that step.
struct StepHistoryRecord {
    Mjd start = 0.0L;           // UTC
    Vector3 firstDifference;    // km/s^3
};

// GaussRadauIntegrator
// --------------------
// The integrator state for one propagation at a time, over the right-hand
// side RightHandSide, a callable
//     void(Mjd utc, const Vector3& position, const Vector3& velocity, Vector3& acceleration)
// with utc the epoch (UTC), position in km, velocity in km/s and the acceleration
// returned in km/s^2 (all in the frame of integration).  The right-hand side is
// held by value; pass a reference wrapper or a small forwarding object to
// share a model or to cache its time-dependent part at the node times.
// A right-hand side with a member PrepareInstants(const Mjd* instants, int
// count, int needed) is told, before each step, the eight instants (UTC) at which
// the step will evaluate it (the start of the step and the seven nodes,
// needed = 8) followed by those of the steps ahead that it has not been told
// yet (up to LookAheadSteps of the same size, or what SetLookAheadSteps
// sets), so that it may prepare what depends only on the time; the results
// must not depend on it.
//
// Lifecycle: InitIntegratorConstants, ResetIntegrator, then any number of
// IntegrationStep calls; between steps EvaluateStep may be called any number
// of times.  The constructor already does the first two, so a fresh object is
// ready to step.
template <class RightHandSide>
class GaussRadauIntegrator {
public:
    static constexpr int N = IntegratorNodeCount;
    // Steps whose instants a right-hand side that takes the hint is told
    // beyond the current one, unless SetLookAheadSteps says otherwise, and
    // the most it may say.
    static constexpr int LookAheadSteps = 2;
    static constexpr int MaxLookAheadSteps = 64;

    explicit GaussRadauIntegrator(RightHandSide rightHandSide)
        : rightHandSide_(std::move(rightHandSide)) {
        InitIntegratorConstants();
        ResetIntegrator();
    }

    // InitIntegratorConstants
    // -----------------------
    // Stores the eight node fractions and the two tables of integration
    // factors.  May be called any number of times.
    void InitIntegratorConstants() {
        for (int k = 1; k <= N; ++k) {
            constants_.nodeFraction[k] = NodeFractionTable[k - 1].fraction;
            constants_.velocityFactor[k] = IntegrationFactorTable[k - 1].velocity;
            constants_.positionFactor[k] = IntegrationFactorTable[k - 1].position;
        }
    }

    // SetLookAheadSteps
    // -----------------
    // The steps beyond the current one whose instants the right-hand side
    // is told (0..MaxLookAheadSteps): deep for a long propagation whose
    // time-only work is computed ahead on other threads.  Results do not
    // depend on it.
    void SetLookAheadSteps(int steps) {
        lookAheadSteps_ = steps < 0 ? 0 : (steps > MaxLookAheadSteps ? MaxLookAheadSteps : steps);
        announced_ = false;
    }
    int LookAheadDepth() const { return lookAheadSteps_; }

    // SetClock
    // --------
    // The time argument of the steps: the epochs IntegrationStep counts
    // (utc0, utc and the node times) are readings of clock, and the
    // right-hand side is called, and told its instants, at clock.ToUtc of
    // them.  The default clock is the identity (the steps count UTC).
    void SetClock(const UtcClock& clock) { clock_ = clock; }
    const UtcClock& Clock() const { return clock_; }

    // SetStepsUnannounced
    // -------------------
    // While set, the steps tell the right-hand side nothing of their
    // instants and leave what was announced ahead as it stands: for steps
    // off the grid that the look-ahead follows (to a kink of the force and
    // back to the grid), whose instants no other propagation shares.
    void SetStepsUnannounced(bool unannounced) { unannounced_ = unannounced; }

    // ResetIntegrator
    // ---------------
    // Starts a new propagation arc: StepCoefficients and DividedDifferences
    // become zero and the step history is emptied (count 0, records zeroed).
    void ResetIntegrator() {
        for (auto& b : stepCoefficients_) b = Vector3();
        for (auto& g : dividedDifferences_) g = Vector3();
        for (auto& r : stepHistory_) r = StepHistoryRecord();
        historyCount_ = 0;
        announced_ = false;
    }

    // IntegrationStep
    // ---------------
    // One step of h seconds from the current state.
    //
    // Given:
    //   h             step, s (|h| < 1e-12 s: only the copy to utc0, x0, v0 is done)
    // Returned:
    //   utc0, x0, v0  the state at the start of the step: epoch (UTC), km, km/s
    // Given and returned:
    //   utc, x, v     on entry the current state (epoch UTC, km, km/s), on
    //                 return the state at the end of the step (utc advanced
    //                 by h/86400 days)
    void IntegrationStep(Real h, Mjd& utc0, Vector3& x0, Vector3& v0, Mjd& utc, Vector3& x, Vector3& v) {
        utc0 = utc;
        x0 = x;
        v0 = v;
        if (std::fabs(h) < 1.0e-12L) return;

        SetUpStep(h);
        PrepareStepInstants(utc0, h);

        Vector3 f1;
        rightHandSide_(clock_.ToUtc(utc0), x0, v0, f1);
        stepCoefficients_[1] = f1;

        // Predictor: the first divided difference extrapolated linearly from
        // the last two steps; the higher differences and the coefficients
        // start from their values of the previous step.
        if (historyCount_ == 2) {
            const StepHistoryRecord& older = stepHistory_[1];
            const StepHistoryRecord& newer = stepHistory_[2];
            const Real f = (utc0 - newer.start) / (newer.start - older.start);
            for (int c = 1; c <= 3; ++c)
                dividedDifferences_[2](c) =
                    newer.firstDifference(c) + f * (newer.firstDifference(c) - older.firstDifference(c));
            DifferencesToCoefficients(2);
        }

        // Four fixed passes over the seven Radau nodes, then (when
        // SetCorrectorPasses allows more) further passes until one changes
        // the acceleration polynomial by no more than ConvergedChange.
        for (int pass = 1; pass <= mostPasses_; ++pass) {
            const std::array<Vector3, N + 1> before = stepCoefficients_;
            for (int k = 2; k <= N; ++k) {
                Vector3 xk;
                Vector3 vk;
                EvaluateStep(nodeTime_[k], x0, v0, xk, vk);
                Vector3 fk;
                rightHandSide_(clock_.ToUtc(utc0 + nodeTimeDays_[k]), xk, vk, fk);

                Vector3 d;
                const Real first = 1.0L / nodeTime_[k];
                for (int c = 1; c <= 3; ++c) d(c) = (fk(c) - f1(c)) * first;
                for (int j = 3; j <= k; ++j) {
                    const Real reciprocal = 1.0L / (nodeTime_[k] - nodeTime_[j - 1]);
                    for (int c = 1; c <= 3; ++c) d(c) = (d(c) - dividedDifferences_[j - 1](c)) * reciprocal;
                }
                dividedDifferences_[k] = d;
                DifferencesToCoefficients(k);
            }
            lastPasses_ = pass;
            if (pass >= FixedPasses && PassConverged(before, h, f1)) break;
        }

        utc = utc0 + h / SecondsPerDay;
        EvaluateStep(h, x0, v0, x, v);

        // Record the step; the newer record moves into the older one when
        // both are in use.
        historyCount_ = static_cast<std::uint8_t>(historyCount_ + 1);
        if (historyCount_ == 3) {
            historyCount_ = 2;
            stepHistory_[1] = stepHistory_[2];
        }
        stepHistory_[historyCount_] = StepHistoryRecord{utc0, dividedDifferences_[2]};
    }

    // EvaluateStep
    // ------------
    // Position and velocity s seconds after the start of the current step,
    // by Horner's rule on the twice-integrated acceleration polynomial:
    //   P = sum_k B[k] s^(k-1)/k,  Q = sum_k B[k] s^(k-1)/(k(k+1)),
    //   v = v0 + s P,  x = x0 + s (v0 + s Q),  B = StepCoefficients.
    // Before the first step B is zero and the motion is x0 + v0 s.
    //
    // Given:
    //   s             offset from the start of the step, s
    //   x0, v0        the state at the start of the step, km, km/s
    // Returned:
    //   x, v          km, km/s
    void EvaluateStep(Real s, const Vector3& x0, const Vector3& v0, Vector3& x, Vector3& v) const {
        const auto& b = stepCoefficients_;
        for (int c = 1; c <= 3; ++c) {
            // Read the start values first so that x, v may be x0, v0.
            const Real start = x0(c);
            const Real rate = v0(c);
            // B[8]/8 is formed as B[8] (1/8): the same bits, 1/8 being exact.
            Real p = b[N](c) * constants_.velocityFactor[N];
            for (int k = N - 1; k >= 1; --k) p = b[k](c) * constants_.velocityFactor[k] + s * p;
            Real q = b[N](c) * constants_.positionFactor[N];
            for (int k = N - 1; k >= 1; --k) q = b[k](c) * constants_.positionFactor[k] + s * q;
            v(c) = rate + s * p;
            x(c) = start + s * (rate + s * q);
        }
    }

    // SetCorrectorPasses
    // ------------------
    // The most passes over the nodes a step may take (FixedPasses..
    // MaxCorrectorPasses): FixedPasses, the default, takes exactly four;
    // more lets a step whose predictor is far off (the first step, a step
    // after a kink of the force or a change of the step size, a long step
    // of a low orbit, whose corrector contracts slowly) go on until a pass
    // changes the acceleration polynomial over the step by no more than
    // ConvergedChange of the acceleration.
    static constexpr int FixedPasses = 4;
    static constexpr int MaxCorrectorPasses = 16;
    static constexpr Real ConvergedChange = 1.0e-12L;
    void SetCorrectorPasses(int most) {
        mostPasses_ = most < FixedPasses ? FixedPasses : (most > MaxCorrectorPasses ? MaxCorrectorPasses : most);
    }
    int CorrectorPasses() const { return mostPasses_; }
    // The passes the last step took.
    int LastPasses() const { return lastPasses_; }

    // ResetPredictor
    // --------------
    // The next step starts its corrector from the acceleration at its start
    // alone, not from the differences of the step before: for a step that
    // starts at a kink of the force or after a step of another size, whose
    // differences would mislead it.
    void ResetPredictor() {
        for (auto& b : stepCoefficients_) b = Vector3();
        for (auto& g : dividedDifferences_) g = Vector3();
        for (auto& r : stepHistory_) r = StepHistoryRecord();
        historyCount_ = 0;
    }

    // Read-only views of the state, indices from 1 as above.
    const IntegratorConstants& Constants() const { return constants_; }
    const Vector3& StepCoefficient(int k) const { return stepCoefficients_[k]; }       // k = 1..8
    const Vector3& DividedDifference(int k) const { return dividedDifferences_[k]; }   // k = 2..8
    Real NodeTime(int k) const { return nodeTime_[k]; }                                // s, k = 1..8
    Real NodeTimeDays(int k) const { return nodeTimeDays_[k]; }                        // day, k = 2..8
    Real ConversionMatrix(int k, int j) const { return conversionMatrix_[k][j]; }     // k, j = 1..8
    int HistoryCount() const { return historyCount_; }
    const StepHistoryRecord& StepHistory(int record) const { return stepHistory_[record]; }  // 1 older, 2 newer

    RightHandSide& Rhs() { return rightHandSide_; }
    const RightHandSide& Rhs() const { return rightHandSide_; }

    // What a step changes besides the state: the coefficients, the divided
    // differences and the step history.  A step taken on trial is undone by
    // restoring what was saved before it (the node times are set up anew by
    // every step).
    struct StepState {
        std::array<Vector3, N + 1> stepCoefficients;
        std::array<Vector3, N + 1> dividedDifferences;
        std::array<StepHistoryRecord, 3> stepHistory;
        std::uint8_t historyCount;
    };
    StepState SaveStepState() const { return {stepCoefficients_, dividedDifferences_, stepHistory_, historyCount_}; }
    void RestoreStepState(const StepState& state) {
        stepCoefficients_ = state.stepCoefficients;
        dividedDifferences_ = state.dividedDifferences;
        stepHistory_ = state.stepHistory;
        historyCount_ = state.historyCount;
    }

private:
    // True when the pass that turned before into the current coefficients
    // changed the acceleration polynomial over the step h (the sum of the
    // changes of B[k] |h|^(k-1), k = 2..8) by no more than ConvergedChange
    // |f1| in every coordinate; the next pass would change it by some
    // (h w)^2 of that again (0.1 for a low orbit in 300 s).
    bool PassConverged(const std::array<Vector3, N + 1>& before, Real h, const Vector3& f1) const {
        if (mostPasses_ == FixedPasses) return true;
        for (int c = 1; c <= 3; ++c) {
            Real change = 0.0L;
            Real power = 1.0L;
            for (int k = 2; k <= N; ++k) {
                power = power * std::fabs(h);
                change = change + std::fabs(stepCoefficients_[k](c) - before[k](c)) * power;
            }
            if (change > ConvergedChange * Norm(f1)) return false;
        }
        return true;
    }

    // When the right-hand side takes the hint, it learns the instants of the
    // step before the first evaluation: the start utc0 (UTC) and utc0 +
    // NodeTimeDays[k], formed exactly as the evaluations below form them;
    // then those of the next steps of the same size up to the look-ahead
    // depth, each starting at the start of the one before + h/86400, as the
    // end of a step is formed.  A step that continues the one announced
    // before (same size, starting where that one ended) announces the steps
    // that enter the look-ahead window once a deep window (deeper than
    // LookAheadSteps) has run down to half its depth, a shallow one at
    // every step: a long propagation hands its helpers a stretch of steps
    // at a time instead of waking them at every step.  Any other start
    // announces the whole window afresh.
    void PrepareStepInstants(Mjd utc0, Real h) {
        if constexpr (requires(const RightHandSide& rhs, const Mjd* instants, int count) {
                          rhs.PrepareInstants(instants, count, count);
                      }) {
            if (unannounced_) return;
            Mjd instants[(1 + MaxLookAheadSteps) * N];
            int count = 0;
            const auto addStep = [&](Mjd startUtc) {
                instants[count++] = clock_.ToUtc(startUtc);
                for (int k = 2; k <= N; ++k) instants[count++] = clock_.ToUtc(startUtc + nodeTimeDays_[k]);
            };
            addStep(utc0);
            const bool continuing = announced_ && h == announcedStep_ && utc0 == nextStart_;
            if (continuing) {
                --stepsAhead_;
            } else {
                horizon_ = utc0;
                stepsAhead_ = 0;
            }
            const int refillBelow = lookAheadSteps_ > LookAheadSteps ? lookAheadSteps_ / 2 : lookAheadSteps_;
            while (stepsAhead_ < lookAheadSteps_ && (!continuing || stepsAhead_ < refillBelow || count > N)) {
                horizon_ = horizon_ + h / SecondsPerDay;
                addStep(horizon_);
                ++stepsAhead_;
            }
            if (stepsAhead_ < 0) stepsAhead_ = 0;
            announced_ = true;
            announcedStep_ = h;
            nextStart_ = utc0 + h / SecondsPerDay;
            rightHandSide_.PrepareInstants(instants, count, N);
        }
    }

    // The node times in seconds and days for the step h, and the matrix whose
    // row k holds the coefficients of (s - NodeTime[2])...(s - NodeTime[k]),
    // column j that of s^(j-1).
    void SetUpStep(Real h) {
        nodeTime_[1] = 0.0L;
        for (int k = 2; k <= N; ++k) {
            nodeTime_[k] = h * constants_.nodeFraction[k];
            nodeTimeDays_[k] = nodeTime_[k] / SecondsPerDay;
        }
        for (auto& row : conversionMatrix_)
            for (Real& element : row) element = 0.0L;
        for (int k = 1; k <= N; ++k) conversionMatrix_[k][k] = 1.0L;
        for (int k = 2; k <= N; ++k) conversionMatrix_[k][1] = -nodeTime_[k] * conversionMatrix_[k - 1][1];
        for (int k = 3; k <= N; ++k)
            for (int j = 2; j <= k - 1; ++j)
                conversionMatrix_[k][j] = conversionMatrix_[k - 1][j - 1] - nodeTime_[k] * conversionMatrix_[k - 1][j];
    }

    // StepCoefficients[i] for i = 2..n from the divided differences, each
    // summed from DividedDifferences[i] in the order j = i+1..8; differences
    // not yet updated enter with their previous values.
    void DifferencesToCoefficients(int n) {
        for (int c = 1; c <= 3; ++c) {
            for (int i = 2; i <= n; ++i) {
                Real sum = dividedDifferences_[i](c);
                for (int j = i + 1; j <= N; ++j) sum = sum + conversionMatrix_[j - 1][i - 1] * dividedDifferences_[j](c);
                stepCoefficients_[i](c) = sum;
            }
        }
    }

    RightHandSide rightHandSide_;
    IntegratorConstants constants_;
    std::array<Real, N + 1> nodeTime_{};
    std::array<Real, N + 1> nodeTimeDays_{};
    std::array<std::array<Real, N + 1>, N + 1> conversionMatrix_{};
    std::array<Vector3, N + 1> stepCoefficients_{};    // km/s^(k+1); element 1 = acceleration at the start
    std::array<Vector3, N + 1> dividedDifferences_{};  // elements 2..8 used
    std::array<StepHistoryRecord, 3> stepHistory_{};   // records 1 (older) and 2 (newer)
    std::uint8_t historyCount_ = 0;
    int mostPasses_ = FixedPasses;
    int lastPasses_ = 0;
    // The look-ahead: its depth, and what has been announced so far (the
    // start of the farthest step told, how many steps beyond the current
    // one that is, the step size and the start expected of the next step;
    // the two starts UTC).
    int lookAheadSteps_ = LookAheadSteps;
    bool unannounced_ = false;
    bool announced_ = false;
    UtcClock clock_;
    Mjd horizon_ = 0.0L;
    int stepsAhead_ = 0;
    Real announcedStep_ = 0.0L;
    Mjd nextStart_ = 0.0L;
};

}  // namespace orbitlib
