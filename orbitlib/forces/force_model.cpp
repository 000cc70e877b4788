#include "orbitlib/forces/force_model.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/environment_cache.h"
#include "orbitlib/forces/geopotential.h"
#include "orbitlib/forces/run_options.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/precession_nutation.h"

namespace orbitlib {

ForceModel::ForceModel() : field_(LoadGravityField()), environments_(DefaultEnvironmentCache()) {}

ForceModel::ForceModel(const GravityField& field, Real reflectionCoefficient)
    : field_(field), reflectionCoefficient_(reflectionCoefficient), environments_(DefaultEnvironmentCache()) {}

ForceModel::ForceModel(const GravityField& field, Real reflectionCoefficient,
                       std::shared_ptr<EnvironmentCache> environments)
    : field_(field), reflectionCoefficient_(reflectionCoefficient), environments_(std::move(environments)) {}

std::shared_ptr<EnvironmentCache> ForceModel::DefaultEnvironmentCache() {
    const RunOptions options = ReadRunOptions();
    if (!options.environmentSharing) return nullptr;
    return std::make_shared<EnvironmentCache>(EnvironmentCache::DefaultCapacity,
                                              std::min(options.threads - 1, EnvironmentCache::MaxHelperThreads));
}

static_assert(std::endian::native == std::endian::little && sizeof(Mjd) >= 10,
              "the epoch's bits are read from the first ten bytes of the 80-bit extended format");

EpochBits EpochBits::Of(Mjd t) {
    unsigned char bytes[sizeof(Mjd)];
    std::memcpy(bytes, &t, sizeof t);
    EpochBits bits;
    std::memcpy(&bits.significand, bytes, sizeof bits.significand);
    std::memcpy(&bits.signExponent, bytes + sizeof bits.significand, sizeof bits.signExponent);
    return bits;
}

TimeEnvironment ComputeTimeEnvironment(Mjd t) {
    TimeEnvironment environment;
    // Earth rotation with UT1 = UTC; no polar motion in the force model.
    const TerrestrialRotation rotation = CrsToTrsMatrix(t, 0.0L);
    environment.tdb = rotation.tdb;
    environment.toTerrestrial = rotation.matrix;
    environment.toCelestial = Transpose(rotation.matrix);
    environment.tides = TidalCorrections(environment.tdb, environment.toTerrestrial);
    environment.toMeanJ2000 = Transpose(PrecessionMatrix(J2000, environment.tdb));
    environment.moon = MoonPosition(environment.tdb, environment.toMeanJ2000);
    environment.sun = SunPosition(environment.tdb, environment.toMeanJ2000);
    environment.radiationSun = RadiationPressureSunPosition(environment.tdb, environment.toMeanJ2000);
    return environment;
}

TimeEnvironment ForceModel::Environment(Mjd t) const { return ComputeTimeEnvironment(t); }

void ForceModel::Acceleration(const TimeEnvironment& environment, const Vector3& position,
                              Vector3& acceleration) const {
    CentralAcceleration(position, acceleration);
    GeopotentialAcceleration(field_, environment.tides, position, environment.toTerrestrial,
                             environment.toCelestial, acceleration);
    ThirdBodyAcceleration(MoonGM, environment.moon, position, acceleration);
    ThirdBodyAcceleration(SunGM, environment.sun, position, acceleration);
    RadiationPressureAt(environment.radiationSun, reflectionCoefficient_, position, acceleration);
}

void ForceModel::EquationsOfMotion(Mjd t, const Vector3& position, const Vector3& /*velocity*/,
                                   Vector3& acceleration) const {
    if (environments_) {
        Acceleration(environments_->At(t), position, acceleration);
    } else {
        Acceleration(ComputeTimeEnvironment(t), position, acceleration);
    }
}

void ForceModel::operator()(Mjd t, const Vector3& position, const Vector3& /*velocity*/, Vector3& acceleration) {
    if (!environments_) {
        Acceleration(ComputeTimeEnvironment(t), position, acceleration);
        return;
    }
    const TimeEnvironment* recent = recent_.Find(t);
    Acceleration(recent != nullptr ? *recent : recent_.Keep(t, environments_->At(t)), position, acceleration);
}

void ForceModel::PrepareInstants(const Mjd* instants, int count, int needed) const {
    if (environments_) environments_->Prefetch(instants, count, needed);
}

}  // namespace orbitlib
