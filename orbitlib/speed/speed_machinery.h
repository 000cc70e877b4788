// The speed machinery of one run behind one seam: the store of time-only
// environments that every force model of the run shares (EnvironmentCache,
// with its look-ahead), and the one worker pool on which the fit runs its
// passes side by side and the look-ahead computes what the fit, the
// prediction and the position table will need.  The programs make one from the run options they read
// and hand it to the fit and to the stages that propagate; the force model
// and the fit themselves read no environment and start no thread of their
// own.  Nothing here changes a bit of any result.
#pragma once

#include <memory>
#include <mutex>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/speed/environment_cache.h"
#include "orbitlib/speed/run_options.h"
#include "orbitlib/speed/worker_pool.h"

namespace orbitlib {

class SpeedMachinery {
public:
    // Threads of the worker pool at most: the fit's eight passes and as many
    // again for the look-ahead; more threads would find no work.
    static constexpr int MaxWorkerThreads = 16;

    // Given:
    //   options  threads: the worker pool has that many (at most
    //            MaxWorkerThreads), the caller of a batch included; the
    //            look-ahead of the store runs on its helper threads;
    //            environmentSharing: false leaves the run without a store.
    // No thread is started before there is work for it.
    explicit SpeedMachinery(const RunOptions& options = {});
    SpeedMachinery(const SpeedMachinery&) = delete;
    SpeedMachinery& operator=(const SpeedMachinery&) = delete;

    const RunOptions& Options() const { return options_; }

    // The force model of field and coefficient on this run's store (none
    // when the sharing is off): every model made here, and every copy of
    // one, computes each instant once between them.
    ForceModel Model(const GravityField& field, Real reflectionCoefficient) const;

    // The precise force model of field, the Earth-orientation table and the
    // coefficients, on this run's store of the precise model's environments
    // of that table (none when the sharing is off).  The classic and the
    // precise model never share a store: the precise one is made on the
    // first request, and made anew for another table.
    ForceModel PreciseModel(const GravityField& field, std::shared_ptr<const EarthOrientation> orientation,
                            const EmpiricalCoefficients& coefficients) const;

    // The store of time environments of the classic model, null when the
    // sharing is off.
    const std::shared_ptr<EnvironmentCache>& Environments() const { return environments_; }

    // The worker pool (one caller at a time).
    WorkerPool& Workers() { return workers_; }

private:
    RunOptions options_;
    // The pool first: it outlives the stores, whose look-ahead runs on it.
    WorkerPool workers_;
    std::shared_ptr<EnvironmentCache> environments_;
    // The store of the precise model and the table it was made for, made on
    // the first request of a precise model (its look-ahead on the pool).
    WorkerPool* const pool_ = &workers_;
    mutable std::mutex preciseMutex_;
    mutable std::shared_ptr<const EarthOrientation> preciseTable_;
    mutable std::shared_ptr<EnvironmentCache> preciseEnvironments_;
};

}  // namespace orbitlib
