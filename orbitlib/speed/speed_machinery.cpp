#include "orbitlib/speed/speed_machinery.h"

#include <algorithm>

namespace orbitlib {

namespace {

std::shared_ptr<EnvironmentCache> StoreFor(const RunOptions& options) {
    if (!options.environmentSharing) return nullptr;
    return std::make_shared<EnvironmentCache>(
        EnvironmentCache::DefaultCapacity, std::clamp(options.threads - 1, 0, EnvironmentCache::MaxHelperThreads));
}

}  // namespace

SpeedMachinery::SpeedMachinery(const RunOptions& options)
    : options_(options),
      environments_(StoreFor(options)),
      workers_(std::clamp(options.threads, 1, MaxWorkerThreads)) {}

ForceModel SpeedMachinery::Model(const GravityField& field, Real reflectionCoefficient) const {
    return ForceModel(field, reflectionCoefficient, ShareEnvironments(environments_));
}

}  // namespace orbitlib
