// The uncertainty of the improved orbit at predicted or restored epochs:
// the covariance of the estimated parameters (the fit's last solution)
// carried to the position at each epoch, in radial, along-track and
// cross-track components and in 3-D, once as the fit states it (formal) and
// once scaled for the errors that real data carry and that the formal
// figure does not see (predicted).
//
// Formal: the position partials at an epoch come from the finite-difference
// passes of the fit carried on to that epoch (one propagation of the
// improved orbit and one per parameter displaced by its step, as the fit
// forms them over its observations), P (3 x m, metres per step), and
//   C = P X P' rmsAfter^2   (m^2, CRS)
// with X the pseudo-inverse of the normal matrix of the last solution.  For
// observations with white noise this is the right figure.
//
// Predicted: real residuals are not white, and two effects make the
// formal figure too small; both are measured on the fit itself:
//   1. the residuals are correlated in time, so the observations hold fewer
//      independent pieces of information than their number: the covariance
//      is scaled by the integrated autocorrelation of the post-fit residuals,
//      f^2 = 1 + 2 sum_k rho_k (lags summed while rho_k stays positive), the
//      ratio of the number of observations to their effective number;
//   2. what the model misses does not stop at the last observation: an
//      unmodelled acceleration that leaves a post-fit RMS rho over an arc of
//      T days leaves an error in the prediction that grows with the time dt
//      since the last observation, the more so the fewer revolutions (of
//      period P) the arc holds to tell it from the state.  It is added as an
//      empirical along-track term (GrowthDeviation)
//        s(dt) = rho_u (a + b (dt / T) (P / T)^q),
//      with rho_u the part of rho that is no white noise (UnmodelledRms),
//      so that a fit whose model is right (white residuals) keeps its
//      formal figure; a quarter of s goes radial and a quarter
//      cross-track.  a, b and q per
//      model were calibrated on one- and two-day arcs of Galileo E11, E12
//      and QZSS J01 of 2012-10-21 to 10-31 (30 comparison days per model)
//      and checked on those of 11-01 to 11-10 (README "How far to trust the
//      deviations").
// predicted^2 = f^2 formal^2 + s^2, per component.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/frames/celestial_terrestrial.h"

namespace orbitlib {

class WorkerPool;

// The deviations of a position: radial, along-track and cross-track
// (along the CRS state of the orbit at its epoch), and the 3-D figure
// sqrt(sum of the three variances), m.
struct RadialAlongCrossSigma {
    Vector3 rac;       // m
    Real total = 0.0L; // m
};

// The deviations of the orbit at one epoch.
struct PositionSigma {
    RadialAlongCrossSigma formal;     // propagated from the fit's covariance
    RadialAlongCrossSigma predicted;  // formal scaled as UncertaintyScale says
};

// The RMS over a set of epochs of their deviations, per component and in
// 3-D (the figure beside the RMS of the differences of a comparison file or
// a grid).
struct SigmaFigures {
    bool present = false;  // false: no deviations were formed
    RadialAlongCrossSigma formal;
    RadialAlongCrossSigma predicted;
};
SigmaFigures SigmaFiguresOf(std::span<const PositionSigma> sigmas);

// RadialAlongCrossDeviation
// -------------------------
// The deviations of a position covariance along the radial unit vector
// r / |r|, the cross-track unit vector (r x v) / |r x v| and the along-track
// unit vector (cross x radial): sqrt(u' C u) for each, and sqrt(trace C).
//
// Given:
//   covariance  3 x 3, m^2, in the frame of position and velocity
//   position    km, velocity km/s (any common frame; the CRS here)
RadialAlongCrossSigma RadialAlongCrossDeviation(const Matrix3& covariance, const Vector3& position,
                                                const Vector3& velocity);

// What makes the formal deviations realistic for one fit.
struct UncertaintyScale {
    // sqrt(1 + 2 sum rho_k) of the post-fit residuals (>= 1).
    Real correlationFactor = 1.0L;
    // The post-fit RMS of one coordinate, m (rmsAfter of the last solution).
    Real residualRms = 0.0L;
    // The part of it that is no white noise, m (UnmodelledRms).
    Real unmodelledRms = 0.0L;
    Mjd lastObservation = 0.0L;  // UTC
    Real arcDays = 0.0L;         // from the fit epoch to the last observation
    Real periodDays = 0.0L;      // of the improved orbit (its semi-major axis)
    // The constants of the growth term (per model, see GrowthDeviation).
    Real growthAtEnd = 0.0L;
    Real growthRate = 0.0L;
    Real growthPower = 0.0L;
};

// ResidualCorrelationFactor
// -------------------------
// sqrt(1 + 2 sum_{k>=1} rho_k) of a residual series: rho_k the
// autocorrelation at lag k records, the three coordinates pooled, summed up
// to the lag before the first that is not positive (at most half the
// series); 1 for fewer than three records.
Real ResidualCorrelationFactor(const std::vector<ResidualRow>& rows);

// UnmodelledRms
// -------------
// The part of the post-fit RMS rms (m, per coordinate) that is no white
// noise: sqrt(max(0, rms^2 - w^2 - 2 rms^2 / sqrt(n))), with w^2 = half the
// mean square of the n differences of consecutive residuals (per
// coordinate), the variance of white noise under a signal that changes
// little from one record to the next, and 2 rms^2 / sqrt(n) twice the
// scatter of rms^2 - w^2 for white noise alone (so that white residuals give
// 0 but for one fit in forty); 0 for fewer than two records.
Real UnmodelledRms(const std::vector<ResidualRow>& rows, Real rms);

// UncertaintyScaleOf: the scale of a determination's fit.
UncertaintyScale UncertaintyScaleOf(const OrbitDetermination& determination);

// GrowthDeviation
// ---------------
// The empirical deviation per radial, along-track and cross-track
// component added to the scaled formal one at the epoch utc (UTC):
//   s = rho_u (a + b (dt / T) (P / T)^q)   along-track,
// with rho_u the unmodelled part of the post-fit RMS, dt the time since the last observation (0
// within the arc), T the arc (days, at least 1/4) and P the period; radial
// and cross-track get the fractions GrowthRadialShare and GrowthCrossShare
// of it.
Vector3 GrowthDeviation(const UncertaintyScale& scale, Mjd utc);
inline constexpr Real GrowthRadialShare = 0.25L;
inline constexpr Real GrowthCrossShare = 0.25L;
// The growth constants a, b and q per model, calibrated on 2012-10-21 to
// 10-31 (least squares of log(actual / predicted) outside a factor 2.5).
inline constexpr Real ClassicGrowthAtEnd = 5.0L;
inline constexpr Real ClassicGrowthRate = 60.0L;
inline constexpr Real ClassicGrowthPower = 1.0L;
inline constexpr Real PreciseGrowthAtEnd = 1.0L;
inline constexpr Real PreciseGrowthRate = 80.0L;
inline constexpr Real PreciseGrowthPower = 3.0L;

// PositionSigmas
// --------------
// The deviations of the improved orbit at the epochs (UTC, in time order
// from the fit epoch) with the orbit's CRS state at each (for the
// directions of the components): the passes of the fit carried forward
// (PartialsPass from the improved start state, StartState(), and the
// improved force values, each parameter displaced by its step), run side by
// side on the determination's pool.
//
// Throws OrbitDomainError for an epoch out of order or a pass that is not
// finite.
class DeviationPositions;
std::vector<PositionSigma> PositionSigmas(const OrbitDetermination& determination, std::span<const Mjd> utc,
                                          std::span<const PositionVelocity> crs,
                                          DeviationPositions* ahead = nullptr);

// DeviationPositions
// ------------------
// The passes of PositionSigmas carried to the first epochs (up to a batch
// of 2048) ahead of it, as jobs on the determination's pool, while the
// caller predicts the same epochs on its own thread: the prediction is one
// trajectory and the passes are one more each, so side by side they take
// the time of one, where the deviations waited for the prediction (the
// E11 job at the defaults 0.21 -> 0.16 s).  PositionSigmas given it for the
// same epochs (those it will be given: the model's values of the epochs,
// ValuesForModel) takes the passes and their positions (those no job has
// formed yet it forms itself) and carries the passes on beyond; for other
// epochs it forms its own.  The same positions, to the bit, as without it.
// Without helper threads (a pool of one), and for epochs that
// PositionSigmas refuses (out of order, before the fit epoch), nothing is
// done ahead.  Destroying it (or Stop) waits for a job that is running;
// the determination must outlive it.
class DeviationPositions {
public:
    DeviationPositions(const OrbitDetermination& determination, std::span<const Mjd> utc);
    ~DeviationPositions();
    DeviationPositions(const DeviationPositions&) = delete;
    DeviationPositions& operator=(const DeviationPositions&) = delete;

    // Nothing more is done ahead.
    void Stop();

    struct Work;  // the passes and their positions

private:
    friend std::vector<PositionSigma> PositionSigmas(const OrbitDetermination&, std::span<const Mjd>,
                                                     std::span<const PositionVelocity>, DeviationPositions*);
    std::shared_ptr<Work> work_;
};

}  // namespace orbitlib
