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

ForceModel SpeedMachinery::Model(const GravityField& field, Real reflectionCoefficient) const {
    return ForceModel(field, reflectionCoefficient, ShareEnvironments(environments_));
}

ForceModel SpeedMachinery::PreciseModel(const GravityField& field, std::shared_ptr<const EarthOrientation> orientation,
                                        const EmpiricalCoefficients& coefficients) const {
    if (!orientation) orientation = std::make_shared<const EarthOrientation>();
    if (!options_.environmentSharing) return ForceModel::Precise(field, std::move(orientation), coefficients);
    std::shared_ptr<EnvironmentCache> store;
    {
        std::lock_guard<std::mutex> lock(preciseMutex_);
        if (!preciseEnvironments_ || preciseTable_ != orientation) {
            preciseTable_ = orientation;
            preciseEnvironments_ = PreciseEnvironmentCache(orientation, EnvironmentCache::DefaultCapacity, pool_);
        }
        store = preciseEnvironments_;
    }
    return ForceModel::Precise(field, std::move(orientation), coefficients, ShareEnvironments(store));
}

}  // namespace orbitlib
