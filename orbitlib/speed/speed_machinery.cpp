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

}  // namespace orbitlib
