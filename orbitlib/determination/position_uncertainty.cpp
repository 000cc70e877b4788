#include "orbitlib/determination/position_uncertainty.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/fit/partials.h"
#include "orbitlib/speed/worker_pool.h"

namespace orbitlib {

namespace {

// Epochs served per batch of the passes: bounds the positions held at once.
constexpr std::size_t BatchEpochs = 2048;

// The shortest arc the growth term divides by, days.
constexpr Real ShortestArc = 0.25L;

}  // namespace

RadialAlongCrossSigma RadialAlongCrossDeviation(const Matrix3& c, const Vector3& position, const Vector3& velocity) {
    const Vector3 radial = (1.0L / Norm(position)) * position;
    const Vector3 normal = Cross(position, velocity);
    const Vector3 cross = (1.0L / Norm(normal)) * normal;
    const Vector3 along = Cross(cross, radial);
    const auto variance = [&c](const Vector3& u) {
        Real sum = 0.0L;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) sum += u(i) * c(i, j) * u(j);
        return std::sqrt(std::fmax(sum, 0.0L));
    };
    RadialAlongCrossSigma s;
    s.rac = {variance(radial), variance(along), variance(cross)};
    s.total = std::sqrt(std::fmax(c(1, 1) + c(2, 2) + c(3, 3), 0.0L));
    return s;
}

Real ResidualCorrelationFactor(const std::vector<ResidualRow>& rows) {
    const std::size_t n = rows.size();
    if (n < 3) return 1.0L;
    Real zero = 0.0L;
    for (const ResidualRow& r : rows) zero += Dot(r.after, r.after);
    if (!(zero > 0.0L)) return 1.0L;
    Real sum = 0.0L;
    for (std::size_t k = 1; k <= n / 2; ++k) {
        Real lag = 0.0L;
        for (std::size_t i = 0; i + k < n; ++i) lag += Dot(rows[i].after, rows[i + k].after);
        // The biased estimate (divided by the whole sum of squares) keeps
        // the long lags from adding noise.
        const Real rho = lag / zero;
        if (!(rho > 0.0L)) break;
        sum += rho;
    }
    return std::sqrt(1.0L + 2.0L * sum);
}

Real UnmodelledRms(const std::vector<ResidualRow>& rows, Real rms) {
    if (rows.size() < 2) return 0.0L;
    Real sum = 0.0L;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Vector3 d = rows[i].after - rows[i - 1].after;
        sum += Dot(d, d);
    }
    const Real n = 3.0L * static_cast<Real>(rows.size() - 1);
    const Real white = 0.5L * sum / n;
    // rms^2 - white is the covariance of consecutive residuals; for white
    // noise it scatters about 0 by rms^2 / sqrt(n): only what lies beyond
    // two of those counts.
    return std::sqrt(std::fmax(rms * rms - white - 2.0L * rms * rms / std::sqrt(n), 0.0L));
}

UncertaintyScale UncertaintyScaleOf(const OrbitDetermination& determination) {
    const FitResult& fit = determination.Fit();
    UncertaintyScale scale;
    scale.correlationFactor = ResidualCorrelationFactor(fit.lastSolution.table);
    scale.residualRms = fit.lastSolution.rmsAfter;
    scale.unmodelledRms = UnmodelledRms(fit.lastSolution.table, scale.residualRms);
    scale.lastObservation = fit.observationEpochs.empty() ? fit.fitEpoch : fit.observationEpochs.back();
    scale.arcDays = scale.lastObservation - fit.fitEpoch;
    const bool classic = determination.Model().kind == ModelKind::Classic;
    scale.growthAtEnd = classic ? ClassicGrowthAtEnd : PreciseGrowthAtEnd;
    scale.growthRate = classic ? ClassicGrowthRate : PreciseGrowthRate;
    scale.growthPower = classic ? ClassicGrowthPower : PreciseGrowthPower;
    // The period from the semi-major axis of the improved state (vis-viva).
    const ParameterValues& improved = determination.Improved();
    const Real r = Norm(improved.position);
    const Real v2 = Dot(improved.velocity, improved.velocity);
    const Real inverseA = 2.0L / r - v2 / EarthGM;
    scale.periodDays = inverseA > 0.0L ? TwoPi * std::sqrt(1.0L / (inverseA * inverseA * inverseA) / EarthGM) /
                                             SecondsPerDay
                                       : 0.0L;
    return scale;
}

Vector3 GrowthDeviation(const UncertaintyScale& scale, Mjd utc) {
    const Real dt = std::fmax(utc - scale.lastObservation, 0.0L);
    const Real arc = std::fmax(scale.arcDays, ShortestArc);
    const Real along = scale.unmodelledRms * (scale.growthAtEnd + scale.growthRate * (dt / arc) *
                                                                    std::pow(scale.periodDays / arc, scale.growthPower));
    return {GrowthRadialShare * along, along, GrowthCrossShare * along};
}

namespace {

// The passes of the fit from the improved state: pass 0 the orbit itself,
// pass j the orbit with parameter j displaced by its step.
std::vector<std::unique_ptr<PartialsPass>> DeviationPasses(const OrbitDetermination& determination) {
    const ParameterList parameters = determination.Parameters();
    const int m = static_cast<int>(parameters.size());
    const ForceModel model = determination.ImprovedForceModel();
    const PositionVelocity start = determination.StartState();
    const ParameterValues saved{start.position, start.velocity, determination.Improved().force};
    const Mjd fitEpoch = determination.FitEpoch();
    std::vector<std::unique_ptr<PartialsPass>> passes;
    for (int j = 0; j <= m; ++j)
        passes.push_back(std::make_unique<PartialsPass>(j, model, fitEpoch, PerturbState(j, parameters, saved)));
    return passes;
}

// The epochs the passes are asked for.  A model that keeps the values of
// xyz.tmp fits from the epochs rounded to its decimals, so its fit epoch
// may lie up to half a unit of them after the exact epoch of a table row
// named at the fit epoch (whose position the table takes a little before
// its first step): such an epoch is taken at the fit epoch, which changes
// its deviations by nothing visible.
std::vector<Mjd> PassEpochs(const OrbitDetermination& determination, std::span<const Mjd> utc) {
    const Mjd fitEpoch = determination.FitEpoch();
    const Mjd roundingHalfUnit = 0.5L * std::pow(10.0L, -static_cast<Real>(PositionsFileEpochDecimals));
    std::vector<Mjd> epochs(utc.begin(), utc.end());
    for (Mjd& t : epochs)
        if (t < fitEpoch && fitEpoch - t <= roundingHalfUnit) t = fitEpoch;
    return epochs;
}

}  // namespace

// What the jobs of DeviationPositions share with it: per pass the pass
// itself and its positions of the first batch, under the pass's own lock.
// Whoever comes first forms them, its job or Take.
struct DeviationPositions::Work {
    struct Pass {
        std::mutex mutex;
        std::unique_ptr<PartialsPass> pass;
        bool positioned = false;  // the positions of the first batch formed
        std::vector<Vector3> positions;
        std::exception_ptr failure;
    };
    std::vector<Mjd> epochs;  // the first batch
    std::atomic<bool> stopped{false};
    std::vector<Pass> passes;

    explicit Work(std::size_t n) : passes(n) {}

    void Position(std::size_t j) {
        Pass& p = passes[j];
        const std::lock_guard<std::mutex> lock(p.mutex);
        if (stopped.load() || p.positioned || p.failure) return;
        try {
            p.positions.resize(epochs.size());
            for (std::size_t i = 0; i < epochs.size(); ++i) p.positions[i] = p.pass->PositionAt(epochs[i]);
            p.positioned = true;
        } catch (...) {
            p.failure = std::current_exception();
        }
    }
    // Every pass's positions of the first batch formed (here, where no job
    // has formed them); the passes handed over and their positions moved
    // into `into` (the first failure rethrown).
    std::vector<std::unique_ptr<PartialsPass>> Take(std::vector<std::vector<Vector3>>& into) {
        std::vector<std::unique_ptr<PartialsPass>> taken;
        for (std::size_t j = 0; j < passes.size(); ++j) {
            Position(j);
            Pass& p = passes[j];
            const std::lock_guard<std::mutex> lock(p.mutex);
            if (p.failure) std::rethrow_exception(p.failure);
            taken.push_back(std::move(p.pass));
            into[j] = std::move(p.positions);
        }
        stopped.store(true);
        return taken;
    }
    // No job does anything more; one that is running is waited for.
    void Stop() {
        stopped.store(true);
        for (Pass& p : passes) const std::lock_guard<std::mutex> lock(p.mutex);
    }
};

DeviationPositions::DeviationPositions(const OrbitDetermination& determination, std::span<const Mjd> utc) {
    WorkerPool* pool = determination.Speed() ? &determination.Speed()->Workers() : nullptr;
    if (pool == nullptr || pool->Size() < 2 || utc.empty()) return;
    const int m = static_cast<int>(determination.Parameters().size());
    if (determination.Fit().lastSolution.unitCovariance.Rows() != m) return;
    std::vector<Mjd> epochs = PassEpochs(determination, utc.first(std::min(BatchEpochs, utc.size())));
    // Epochs that PositionSigmas refuses are left to it.
    if (epochs.front() < determination.FitEpoch()) return;
    for (std::size_t i = 1; i < epochs.size(); ++i)
        if (epochs[i] < epochs[i - 1]) return;
    std::vector<std::unique_ptr<PartialsPass>> passes = DeviationPasses(determination);
    auto work = std::make_shared<Work>(passes.size());
    work->epochs = std::move(epochs);
    for (std::size_t j = 0; j < passes.size(); ++j) work->passes[j].pass = std::move(passes[j]);
    std::vector<std::function<void()>> jobs;
    for (std::size_t j = 0; j < work->passes.size(); ++j) jobs.push_back([work, j] { work->Position(j); });
    pool->PostAll(jobs);  // without a helper thread Take forms them
    work_ = std::move(work);
}

void DeviationPositions::Stop() {
    if (!work_) return;
    work_->Stop();
    work_.reset();
}

DeviationPositions::~DeviationPositions() { Stop(); }

std::vector<PositionSigma> PositionSigmas(const OrbitDetermination& determination, std::span<const Mjd> utc,
                                          std::span<const PositionVelocity> crs, DeviationPositions* ahead) {
    if (utc.size() != crs.size())
        throw std::invalid_argument("the epochs and states of the deviations differ in number");
    std::vector<PositionSigma> sigmas(utc.size());
    if (utc.empty()) return sigmas;

    const FitResult& fit = determination.Fit();
    const ParameterList parameters = determination.Parameters();
    const int m = static_cast<int>(parameters.size());
    const RealMatrix& x = fit.lastSolution.unitCovariance;
    if (x.Rows() != m || x.Columns() != m)
        throw std::logic_error("the fit holds no covariance of its parameters");
    const Real variance = fit.lastSolution.rmsAfter * fit.lastSolution.rmsAfter;
    const UncertaintyScale scale = UncertaintyScaleOf(determination);
    const Real f2 = scale.correlationFactor * scale.correlationFactor;

    std::vector<std::unique_ptr<PartialsPass>> passes;
    std::vector<std::vector<Vector3>> positions(static_cast<std::size_t>(m + 1));
    std::size_t done = 0;  // epochs whose positions are at hand
    const std::vector<Mjd> epochs = PassEpochs(determination, utc);
    if (ahead != nullptr && ahead->work_ &&
        std::equal(ahead->work_->epochs.begin(), ahead->work_->epochs.end(), epochs.begin(),
                   epochs.begin() + std::min(BatchEpochs, epochs.size()))) {
        passes = ahead->work_->Take(positions);
        ahead->work_.reset();
        done = positions[0].size();
    } else {
        passes = DeviationPasses(determination);
    }
    WorkerPool* pool = determination.Speed() ? &determination.Speed()->Workers() : nullptr;
    for (std::size_t first = 0; first < utc.size(); first += BatchEpochs) {
        const std::size_t count = std::min(BatchEpochs, utc.size() - first);
        const auto run = [&](int j) {
            std::vector<Vector3>& p = positions[static_cast<std::size_t>(j)];
            p.resize(count);
            for (std::size_t i = 0; i < count; ++i) p[i] = passes[static_cast<std::size_t>(j)]->PositionAt(epochs[first + i]);
        };
        if (first >= done) {
            if (pool != nullptr)
                pool->Run(m + 1, run);
            else
                for (int j = 0; j <= m; ++j) run(j);
        }

        for (std::size_t i = 0; i < count; ++i) {
            // P(k, j): metres per step of parameter j.
            Real p[3][MaxUnknownCount];
            for (int j = 1; j <= m; ++j) {
                const Vector3 d = positions[static_cast<std::size_t>(j)][i] - positions[0][i];
                for (int k = 0; k < 3; ++k) p[k][j - 1] = d(k + 1) * 1000.0L;
            }
            Matrix3 c;
            for (int a = 0; a < 3; ++a)
                for (int b = a; b < 3; ++b) {
                    Real sum = 0.0L;
                    for (int i1 = 1; i1 <= m; ++i1) {
                        Real row = 0.0L;
                        for (int i2 = 1; i2 <= m; ++i2) row += x(i1, i2) * p[b][i2 - 1];
                        sum += p[a][i1 - 1] * row;
                    }
                    c(a + 1, b + 1) = c(b + 1, a + 1) = sum * variance;
                }
            const std::size_t e = first + i;
            PositionSigma& s = sigmas[e];
            s.formal = RadialAlongCrossDeviation(c, crs[e].position, crs[e].velocity);
            const Vector3 growth = GrowthDeviation(scale, utc[e]);
            // Per component, and in 3-D from the formal 3-D figure (the
            // same sum, so that without scale and growth the predicted
            // figures are the formal ones to the bit).
            for (int k = 1; k <= 3; ++k)
                s.predicted.rac(k) = std::sqrt(f2 * s.formal.rac(k) * s.formal.rac(k) + growth(k) * growth(k));
            s.predicted.total = std::sqrt(f2 * s.formal.total * s.formal.total + Dot(growth, growth));
        }
    }
    return sigmas;
}

SigmaFigures SigmaFiguresOf(std::span<const PositionSigma> sigmas) {
    SigmaFigures f;
    if (sigmas.empty()) return f;
    Real formal = 0.0L, predicted = 0.0L;
    Vector3 formalRac, predictedRac;
    for (const PositionSigma& s : sigmas) {
        formal += s.formal.total * s.formal.total;
        predicted += s.predicted.total * s.predicted.total;
        for (int k = 1; k <= 3; ++k) {
            formalRac(k) += s.formal.rac(k) * s.formal.rac(k);
            predictedRac(k) += s.predicted.rac(k) * s.predicted.rac(k);
        }
    }
    const Real n = static_cast<Real>(sigmas.size());
    f.formal.total = std::sqrt(formal / n);
    f.predicted.total = std::sqrt(predicted / n);
    for (int k = 1; k <= 3; ++k) {
        f.formal.rac(k) = std::sqrt(formalRac(k) / n);
        f.predicted.rac(k) = std::sqrt(predictedRac(k) / n);
    }
    f.present = true;
    return f;
}

}  // namespace orbitlib
