#include "orbitlib/speed/speed_machinery.h"

#include <algorithm>

namespace orbitlib {

namespace {

std::shared_ptr<EnvironmentCache> StoreFor(const RunOptions& options, WorkerPool& workers) {
    if (!options.environmentSharing) return nullptr;
    return std::make_shared<EnvironmentCache>(EnvironmentCache::DefaultCapacity, &workers);
}

}  // namespace

SpeedMachinery::SpeedMachinery(const RunOptions& options)
    : options_(options),
      workers_(std::clamp(options.threads, 1, MaxWorkerThreads)),
      environments_(StoreFor(options, workers_)) {}

ForceModel SpeedMachinery::Model(const ModelRecipe& recipe, const GravityField& field, const ForceValues& values,
                                 std::shared_ptr<const EarthOrientation> orientation) const {
    const EnvironmentFunction& source = *recipe.environment;
    // A table is held only by the models whose environment uses one; a
    // missing one is a table without lines.
    if (!source.usesOrientation) {
        orientation = nullptr;
    } else if (!orientation) {
        orientation = std::make_shared<const EarthOrientation>();
    }
    if (!options_.environmentSharing) return ForceModel(recipe, field, values, std::move(orientation));
    std::shared_ptr<EnvironmentCache> store = StoreOf(source, orientation);
    return ForceModel(recipe, field, values, std::move(orientation), ShareEnvironments(std::move(store)));
}

std::shared_ptr<EnvironmentCache> SpeedMachinery::StoreOf(const EnvironmentFunction& source,
                                                          const std::shared_ptr<const EarthOrientation>& table) const {
    if (&source == &ClassicEnvironment) return environments_;
    std::lock_guard<std::mutex> lock(storesMutex_);
    for (Store& store : stores_) {
        if (store.source != &source) continue;
        if (store.table != table) {
            store.table = table;
            store.cache = EnvironmentCacheOf(source, table, EnvironmentCache::DefaultCapacity, pool_);
        }
        return store.cache;
    }
    stores_.push_back(
        Store{&source, table, EnvironmentCacheOf(source, table, EnvironmentCache::DefaultCapacity, pool_)});
    return stores_.back().cache;
}

}  // namespace orbitlib
