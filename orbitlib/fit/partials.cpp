#include "orbitlib/fit/partials.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "orbitlib/fit/normal_equations.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/forces/run_options.h"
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

// A fixed team of threads (the caller being one of them) that runs the
// tasks 0..count-1 of one batch side by side and returns when all are done.
class TaskTeam {
public:
    explicit TaskTeam(int threads) {
        for (int i = 1; i < threads; ++i) {
            try {
                helpers_.emplace_back([this] { HelperLoop(); });
            } catch (const std::system_error&) {
                break;  // fewer helpers: the caller does their share
            }
        }
    }
    ~TaskTeam() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        start_.notify_all();
        for (std::thread& helper : helpers_) helper.join();
    }
    TaskTeam(const TaskTeam&) = delete;
    TaskTeam& operator=(const TaskTeam&) = delete;

    int Size() const { return static_cast<int>(helpers_.size()) + 1; }

    // Runs task(i) for i = 0..count-1; the first exception of a task is
    // rethrown here once all are done.
    void Run(int count, const std::function<void(int)>& task) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = &task;
            count_ = count;
            next_ = 0;
            unfinished_ = count;
            failure_ = nullptr;
            ++batch_;
        }
        start_.notify_all();
        Work();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return unfinished_ == 0; });
        task_ = nullptr;
        count_ = 0;
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void Work() {
        for (;;) {
            int i;
            const std::function<void(int)>* task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ >= count_) return;
                i = next_++;
                task = task_;
            }
            std::exception_ptr failure;
            try {
                (*task)(i);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (failure && !failure_) failure_ = failure;
            if (--unfinished_ == 0) done_.notify_all();
        }
    }

    void HelperLoop() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                start_.wait(lock, [&] { return stopping_ || batch_ != seen; });
                if (stopping_) return;
                seen = batch_;
            }
            Work();
        }
    }

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int unfinished_ = 0;
    std::uint64_t batch_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> helpers_;
};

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
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo) {
    ComputePartials(fitEpoch, position, velocity, model, iterationNumber, records, echo, ReadRunOptions().threads);
}

void ComputePartials(Mjd fitEpoch, Vector3 position, Vector3 velocity, const ForceModel& model,
                     int iterationNumber, std::vector<PartialsRecord>& records, const PassEchoSink& echo,
                     int threads) {
    const Real saved = model.ReflectionCoefficient();
    std::vector<std::unique_ptr<PassProgress>> passes;
    for (int j = 0; j < PassCount; ++j)
        passes.push_back(
            std::make_unique<PassProgress>(j, model, fitEpoch, PerturbState(j, position, velocity, saved)));

    TaskTeam team(std::clamp(threads, 1, PassCount));
    // A model that shares its time-only work has the passes share the
    // rotations of the epochs to the TRS as well.
    const bool shared = model.Environments() != nullptr;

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
