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
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/forces/model_recipes.h"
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

    // The force model of the recipe, the field, the values of its force
    // parameters and, for an environment function that uses one, the
    // Earth-orientation table (null: a table without lines), on this run's
    // store of that function's environments (none when the sharing is off):
    // every model made here of one function and table, and every copy of
    // one, computes each instant once between them.  The store of the
    // classic environments is made with the machinery; a store of another
    // function is made on its first request, and made anew for another
    // table.  Models of different environment functions never share a
    // store.
    ForceModel Model(const ModelRecipe& recipe, const GravityField& field, const ForceValues& values,
                     std::shared_ptr<const EarthOrientation> orientation = nullptr) const;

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
    // The stores of the other environment functions, each with the table it
    // was made for, made on the first request (their look-ahead on the pool).
    struct Store {
        const EnvironmentFunction* source;
        std::shared_ptr<const EarthOrientation> table;
        std::shared_ptr<EnvironmentCache> cache;
    };
    std::shared_ptr<EnvironmentCache> StoreOf(const EnvironmentFunction& source,
                                              const std::shared_ptr<const EarthOrientation>& table) const;
    WorkerPool* const pool_ = &workers_;
    mutable std::mutex storesMutex_;
    mutable std::vector<Store> stores_;
};

}  // namespace orbitlib
