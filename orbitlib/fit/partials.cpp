#include "orbitlib/fit/partials.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/fit/observations.h"

namespace orbitlib {

namespace {


bool IsFinite(const Vector3& v) { return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)); }

// The computed position of pass j carried to the TRS with the rotation of
// the record's epoch utc, UTC (CrsToTrsMatrixWithPole), refused when not
// finite.
Vector3 TerrestrialPosition(int j, Mjd utc, const Matrix3& rotation, const Vector3& p) {
    const Vector3 pt = MatrixTimesVector(rotation, p);
    if (!IsFinite(pt))
        throw OrbitDomainError("the terrestrial position of pass " + std::to_string(j) + " is not finite at epoch " +
                               MjdText(utc));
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

// One pass of ComputePartials with what it has produced: pass j from the
// fit epoch (UTC) with its start.
struct PassProgress {
    PassProgress(int j, const ForceModel& model, Mjd fitEpochUtc, const PassStart& start, Real gridStep)
        : pass(j, model, fitEpochUtc, start, gridStep) {}
    PartialsPass pass;
    std::vector<Vector3> terrestrial;  // the chunk's positions, km, TRS
    std::size_t completed = 0;         // records of the chunk with a position
    std::exception_ptr failure;        // why the pass stopped, if it did
    std::vector<PassEcho> echo;        // progress held back (passes 1..)
};

}  // namespace

PassStart PerturbState(int j, const ParameterList& parameters, const ParameterValues& saved) {
    PassStart start = saved;
    if (j >= 1 && j <= static_cast<int>(parameters.size()))
        AddToParameter(parameters[j - 1], parameters[j - 1].increment, start);
    return start;
}

ForceModel PartialsPass::ModelOfPass(const ForceModel& model, const PassStart& start) {
    ForceModel copy = model;
    copy.SetValues(start.force);
    return copy;
}

PartialsPass::PartialsPass(int j, const ForceModel& model, Mjd fitEpoch, const PassStart& start, Real gridStep)
    : pass_(j),
      previous_(fitEpoch),
      propagation_(ModelOfPass(model, start), fitEpoch, start.position, start.velocity, gridStep) {
    // The passes walk the same instants: whichever is ahead announces them,
    // and the threads the passes leave free compute them before the passes
    // arrive.
    propagation_.SetLookAheadSteps(DeepLookAheadSteps);
}

Vector3 PartialsPass::PositionAt(Mjd utc) {
    if (utc < previous_)
        throw OrbitDomainError("observation epoch " + MjdText(utc) + " is earlier than the epoch " +
                               MjdText(previous_) + " before it (or than the fit epoch): the observations "
                               "must be in time order from the first one");
    previous_ = utc;
    const Vector3 p = propagation_.StateAt(utc).position;
    if (!IsFinite(p))
        throw OrbitDomainError("the orbit of pass " + std::to_string(pass_) + " of the fit is not finite at epoch " +
                               MjdText(utc));
    return p;
}

PassEcho PassEchoOf(int iterationNumber, int j, const PartialsRecord& record) {
    PassEcho echo{iterationNumber, j, record.Epoch, Vector3()};
    for (int k = 1; k <= 3; ++k) echo.values(k) = j == 0 ? record.Residual(k) : record.Partial(k, j);
    return echo;
}

void StorePassResult(int j, Mjd utc, const Vector3& p, PartialsRecord& record) {
    const Matrix3 rotation = CrsToTrsMatrixWithPole(utc, record.PoleX, record.PoleY, record.Ut1MinusUtc).matrix;
    ApplyPassResult(j, TerrestrialPosition(j, utc, rotation, p), record);
}

void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     int threads) {
    WorkerPool team(std::clamp(threads, 1, PassCountOf(model)));
    ComputePartials(fitEpoch, position, velocity, model, iterationNumber, records, echo, team);
}

namespace {

// The records of the chunk that begins at first: at most ChunkRecords
// consecutive records spanning at most ChunkSpan days (at least one).
void NextChunk(const std::vector<PartialsRecord>& records, std::size_t first, std::vector<PartialsRecord>& chunk) {
    chunk.clear();
    for (std::size_t i = first; i < records.size() && chunk.size() < ChunkRecords; ++i) {
        if (!chunk.empty() && records[i].Epoch - chunk.front().Epoch > ChunkSpan) break;
        chunk.push_back(records[i]);
    }
}

// The exact bits of what a record's rotation depends on.
ObservationRotations::Key KeyOf(const PartialsRecord& record) {
    ObservationRotations::Key key;
    const Real values[4] = {record.Epoch, record.PoleX, record.PoleY, record.Ut1MinusUtc};
    for (int k = 0; k < 4; ++k) std::memcpy(&key.bytes[10 * k], &values[k], 10);
    return key;
}

}  // namespace

ObservationRotations FormObservationRotations(const std::vector<PartialsRecord>& records, WorkerPool& team) {
    ObservationRotations rotations;
    const std::size_t n = records.size();
    rotations.matrices.assign(n, Matrix3());
    rotations.failures.assign(n, nullptr);
    rotations.keys.resize(n);
    rotations.epochs.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        rotations.keys[i] = KeyOf(records[i]);
        rotations.epochs[i] = records[i].Epoch;
    }
    const int blocks = static_cast<int>(std::min<std::size_t>(n, 4 * static_cast<std::size_t>(team.Size())));
    team.Run(blocks, [&](int b) {
        for (std::size_t i = b; i < n; i += static_cast<std::size_t>(blocks)) {
            try {
                rotations.matrices[i] = CrsToTrsMatrixWithPole(records[i].Epoch, records[i].PoleX, records[i].PoleY,
                                                               records[i].Ut1MinusUtc)
                                            .matrix;
            } catch (...) {
                rotations.failures[i] = std::current_exception();
            }
        }
    });
    return rotations;
}

const Matrix3* ObservationRotations::Find(Mjd utc, Real xp, Real yp, Real dut) const {
    PartialsRecord wanted;
    wanted.Epoch = utc;
    wanted.PoleX = xp;
    wanted.PoleY = yp;
    wanted.Ut1MinusUtc = dut;
    const Key key = KeyOf(wanted);
    // The epochs are in time order: the first record at or after utc, and
    // the ones of the same epoch after it.
    std::size_t low = 0;
    std::size_t high = keys.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (epochs[middle] < utc) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (std::size_t i = low; i < keys.size() && !(utc < epochs[i]); ++i)
        if (keys[i] == key && !failures[i]) return &matrices[i];
    return nullptr;
}

bool ObservationRotations::Fit(const std::vector<PartialsRecord>& records) const {
    if (matrices.size() != records.size() || failures.size() != records.size() || keys.size() != records.size())
        return false;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!(keys[i] == KeyOf(records[i]))) return false;
    return true;
}

namespace {

// Every pass through the chunk, side by side on the pool; a pass that has
// failed, or that comes after the first failed pass, does not run.  With
// shared rotations each pass takes the epoch's rotation from them, without
// them it forms the rotation itself.
void RunPasses(std::vector<std::unique_ptr<PassProgress>>& passes, const std::vector<PartialsRecord>& chunk,
               std::size_t first, const ObservationRotations* shared, int firstFailure, WorkerPool& team) {
    const std::size_t n = chunk.size();
    team.Run(static_cast<int>(passes.size()), [&](int j) {
        PassProgress& progress = *passes[j];
        progress.completed = 0;
        if (progress.failure || j > firstFailure) return;
        progress.terrestrial.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            try {
                const PartialsRecord& record = chunk[i];
                const Mjd utc = record.Epoch;
                const Vector3 p = progress.pass.PositionAt(utc);
                if (shared != nullptr) {
                    if (shared->failures[first + i]) std::rethrow_exception(shared->failures[first + i]);
                    progress.terrestrial[i] = TerrestrialPosition(j, utc, shared->matrices[first + i], p);
                } else {
                    const Matrix3 rotation =
                        CrsToTrsMatrixWithPole(utc, record.PoleX, record.PoleY, record.Ut1MinusUtc).matrix;
                    progress.terrestrial[i] = TerrestrialPosition(j, utc, rotation, p);
                }
            } catch (...) {
                progress.failure = std::current_exception();
                return;
            }
            progress.completed = i + 1;
        }
    });
}

// Merges the passes' results for the chunk into the records in order (pass
// 0 first, then the partials) up to the first failed pass; the progress of
// pass 0 goes to the echo at once, that of the others is held back.
void MergeChunk(std::vector<std::unique_ptr<PassProgress>>& passes, std::vector<PartialsRecord>& chunk,
                std::size_t first, int firstFailure, int iterationNumber, std::vector<PartialsRecord>& records,
                const PassEchoSink& echo) {
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        PartialsRecord& record = chunk[i];
        const std::size_t index = first + i;
        bool changed = false;
        for (int j = 0; j < static_cast<int>(passes.size()) && j <= firstFailure; ++j) {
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
}

}  // namespace

void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     WorkerPool& team) {
    ComputePartials(fitEpoch, position, velocity, model, iterationNumber, records, echo, team, nullptr);
}

void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     WorkerPool& team, const ObservationRotations* rotations) {
    ComputePartials(fitEpoch, position, velocity, model, ParametersOf(model), iterationNumber, records, echo, team,
                    rotations);
}

void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     const ParameterList& parameters, int iterationNumber, std::vector<PartialsRecord>& records,
                     const PassEchoSink& echo, WorkerPool& team, const ObservationRotations* rotations) {
    const ParameterValues saved{position, velocity, model.Values()};
    const int passCount = static_cast<int>(parameters.size()) + 1;
    std::vector<std::unique_ptr<PassProgress>> passes;
    // Every pass on the grid of the undisplaced orbit, so that a displaced
    // one never differs from it by a step of another length.
    const Real gridStep = Propagation<ForceModel>::GridStepFor(model, position, velocity);
    for (int j = 0; j < passCount; ++j)
        passes.push_back(
            std::make_unique<PassProgress>(j, model, fitEpoch, PerturbState(j, parameters, saved), gridStep));

    // A model that shares its time-only work has the passes share the
    // rotations of the epochs to the TRS as well.
    const bool shared = model.SharesEnvironments();

    // The first pass that has failed (in the order of the passes); a run of
    // the passes one after another would stop there, so the passes after it
    // do not count and those before it go on to the end.
    int firstFailure = passCount;
    ObservationRotations formed;
    if (shared && (rotations == nullptr || !rotations->Fit(records))) {
        formed = FormObservationRotations(records, team);
        rotations = &formed;
    }
    std::vector<PartialsRecord> chunk;
    std::size_t first = 0;  // index of the chunk's first record
    while (first < records.size() && firstFailure > 0) {
        NextChunk(records, first, chunk);
        RunPasses(passes, chunk, first, shared ? rotations : nullptr, firstFailure, team);
        for (int j = 0; j < firstFailure; ++j)
            if (passes[j]->failure) firstFailure = j;
        MergeChunk(passes, chunk, first, firstFailure, iterationNumber, records, echo);
        first += chunk.size();
    }

    for (int j = 1; j < passCount && j <= firstFailure; ++j)
        for (const PassEcho& line : passes[j]->echo) echo(line);
    if (firstFailure < passCount) std::rethrow_exception(passes[firstFailure]->failure);
}

}  // namespace orbitlib
