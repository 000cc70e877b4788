#include "orbitlib/fit/partials.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"

namespace orbitlib {

namespace {

std::string ShowEpoch(Mjd t) {
    char buffer[48];
    // Fixed-point for dates, exponential for a value too large for the
    // buffer (a damaged input), so that the message shows the number.
    std::snprintf(buffer, sizeof buffer, std::fabs(t) < 1e15L ? "%.10Lf" : "%.10Le", t);
    return buffer;
}

bool IsFinite(const Vector3& v) { return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)); }

// The computed position of pass j carried to the TRS with the rotation of
// the record's epoch (CrsToTrsMatrixWithPole), refused when not finite.
Vector3 TerrestrialPosition(int j, Mjd t, const Matrix3& rotation, const Vector3& p) {
    const Vector3 pt = MatrixTimesVector(rotation, p);
    if (!IsFinite(pt))
        throw OrbitDomainError("the terrestrial position of pass " + std::to_string(j) + " is not finite at epoch " +
                               ShowEpoch(t));
    return pt;
}

// Pass 0: Computed and Residual = (Observed - Computed) 1000; pass j >= 1:
// Partials(k, j) = (p_T(k) - Computed(k)) 1000, metres.
void ApplyPassResult(int j, const Vector3& pt, PartialsRecord& record) {
    if (j == 0) {
        for (int k = 1; k <= 3; ++k) {
            record.Computed(k) = pt(k);
            record.Residual(k) = (record.Observed(k) - record.Computed(k)) * 1000.0L;
        }
    } else {
        for (int k = 1; k <= 3; ++k) record.Partial(k, j) = (pt(k) - record.Computed(k)) * 1000.0L;
    }
}

// One pass of ComputePartials with what it has produced.
struct PassProgress {
    PassProgress(int j, const ForceModel& model, Mjd fitEpoch, const PassStart& start)
        : pass(j, model, fitEpoch, start) {}
    PartialsPass pass;
    std::vector<Vector3> terrestrial;  // the chunk's positions, km, TRS
    std::size_t completed = 0;         // records of the chunk with a position
    std::exception_ptr failure;        // why the pass stopped, if it did
    std::vector<PassEcho> echo;        // progress held back (passes 1..)
};

}  // namespace

PassStart PerturbState(int j, const Vector3& position, const Vector3& velocity, Real savedCoefficient) {
    ParameterValues start{position, velocity, savedCoefficient};
    if (j >= 1 && j <= UnknownCount) AddToParameter(j, DifferenceStep(j), start);
    return PassStart{start.position, start.velocity, start.reflectionCoefficient};
}

ForceModel PartialsPass::ModelOfPass(const ForceModel& model, Real coefficient) {
    ForceModel copy = model;
    copy.SetReflectionCoefficient(coefficient);
    return copy;
}

PartialsPass::PartialsPass(int j, const ForceModel& model, Mjd fitEpoch, const PassStart& start)
    : pass_(j),
      previous_(fitEpoch),
      propagation_(ModelOfPass(model, start.reflectionCoefficient), fitEpoch, start.position, start.velocity) {}

Vector3 PartialsPass::PositionAt(Mjd t) {
    if (t < previous_)
        throw OrbitDomainError("observation epoch " + ShowEpoch(t) + " is earlier than the epoch " +
                               ShowEpoch(previous_) + " before it (or than the fit epoch): the observations "
                               "must be in time order from the first one");
    previous_ = t;
    const Vector3 p = propagation_.StateAt(t).position;
    if (!IsFinite(p))
        throw OrbitDomainError("the orbit of pass " + std::to_string(pass_) + " of the fit is not finite at epoch " +
                               ShowEpoch(t));
    return p;
}

PassEcho PassEchoOf(int iterationNumber, int j, const PartialsRecord& record) {
    PassEcho echo{iterationNumber, j, record.Epoch, Vector3()};
    for (int k = 1; k <= 3; ++k) echo.values(k) = j == 0 ? record.Residual(k) : record.Partial(k, j);
    return echo;
}

void StorePassResult(int j, Mjd t, const Vector3& p, PartialsRecord& record) {
    const Matrix3 rotation = CrsToTrsMatrixWithPole(t, record.PoleX, record.PoleY, record.Ut1MinusUtc).matrix;
    ApplyPassResult(j, TerrestrialPosition(j, t, rotation, p), record);
}

void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     int threads) {
    WorkerPool team(std::clamp(threads, 1, PassCount));
    ComputePartials(fitEpoch, position, velocity, model, iterationNumber, records, echo, team);
}

void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     WorkerPool& team) {
    const Real saved = model.ReflectionCoefficient();
    std::vector<std::unique_ptr<PassProgress>> passes;
    for (int j = 0; j < PassCount; ++j)
        passes.push_back(
            std::make_unique<PassProgress>(j, model, fitEpoch, PerturbState(j, position, velocity, saved)));

    // A model that shares its time-only work has the passes share the
    // rotations of the epochs to the TRS as well.
    const bool shared = model.SharesEnvironments();

    // The first pass that has failed (in the order of the passes); a run of
    // the passes one after another would stop there, so the passes after it
    // no longer count and those before it go on to the end.
    int firstFailure = PassCount;
    std::vector<PartialsRecord> chunk;
    std::vector<Matrix3> rotations;
    std::vector<std::exception_ptr> rotationFailures;
    const std::size_t total = records.size();
    std::size_t first = 0;  // index of the chunk's first record
    while (first < total && firstFailure > 0) {
        // The next chunk.
        chunk.clear();
        for (std::size_t i = first; i < total && chunk.size() < ChunkRecords; ++i) {
            if (!chunk.empty() && records[i].Epoch - chunk.front().Epoch > ChunkSpan) break;
            chunk.push_back(records[i]);
        }
        const std::size_t n = chunk.size();

        // The rotation of every epoch to the TRS, once for all passes (when
        // the model shares its time-only work; otherwise each pass forms it).
        rotations.assign(shared ? n : 0, Matrix3());
        rotationFailures.assign(shared ? n : 0, nullptr);
        const int blocks =
            shared ? static_cast<int>(std::min<std::size_t>(n, 4 * static_cast<std::size_t>(team.Size()))) : 0;
        team.Run(blocks, [&](int b) {
            for (std::size_t i = b; i < n; i += static_cast<std::size_t>(blocks)) {
                try {
                    rotations[i] =
                        CrsToTrsMatrixWithPole(chunk[i].Epoch, chunk[i].PoleX, chunk[i].PoleY, chunk[i].Ut1MinusUtc)
                            .matrix;
                } catch (...) {
                    rotationFailures[i] = std::current_exception();
                }
            }
        });

        // The passes through the chunk, side by side.
        team.Run(PassCount, [&](int j) {
            PassProgress& progress = *passes[j];
            progress.completed = 0;
            if (progress.failure || j > firstFailure) return;
            progress.terrestrial.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                try {
                    const PartialsRecord& record = chunk[i];
                    const Mjd t = record.Epoch;
                    const Vector3 p = progress.pass.PositionAt(t);
                    if (shared) {
                        if (rotationFailures[i]) std::rethrow_exception(rotationFailures[i]);
                        progress.terrestrial[i] = TerrestrialPosition(j, t, rotations[i], p);
                    } else {
                        const Matrix3 rotation =
                            CrsToTrsMatrixWithPole(t, record.PoleX, record.PoleY, record.Ut1MinusUtc).matrix;
                        progress.terrestrial[i] = TerrestrialPosition(j, t, rotation, p);
                    }
                } catch (...) {
                    progress.failure = std::current_exception();
                    return;
                }
                progress.completed = i + 1;
            }
        });
        for (int j = 0; j < firstFailure; ++j)
            if (passes[j]->failure) firstFailure = j;

        // Merge into the records in order: pass 0 first, then the partials.
        for (std::size_t i = 0; i < n; ++i) {
            PartialsRecord& record = chunk[i];
            const std::size_t index = first + i;
            bool changed = false;
            for (int j = 0; j < PassCount && j <= firstFailure; ++j) {
                PassProgress& progress = *passes[j];
                if (i >= progress.completed) continue;
                ApplyPassResult(j, progress.terrestrial[i], record);
                changed = true;
                if (index < static_cast<std::size_t>(EchoedRecords)) {
                    const PassEcho line = PassEchoOf(iterationNumber, j, record);
                    if (j == 0) {
                        echo(line);
                    } else {
                        progress.echo.push_back(line);
                    }
                }
            }
            if (changed) records[index] = record;
        }
        first += n;
    }

    for (int j = 1; j < PassCount && j <= firstFailure; ++j)
        for (const PassEcho& line : passes[j]->echo) echo(line);
    if (firstFailure < PassCount) std::rethrow_exception(passes[firstFailure]->failure);
}

}  // namespace orbitlib
