#include "orbitlib/forces/force_model.h"

#include <utility>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/geopotential.h"
#include "orbitlib/frames/celestial_terrestrial.h"
#include "orbitlib/frames/precession_nutation.h"

namespace orbitlib {

ForceModel::ForceModel() : field_(LoadGravityField()) {}

ForceModel::ForceModel(const GravityField& field, Real reflectionCoefficient)
    : field_(field), reflectionCoefficient_(reflectionCoefficient) {}

ForceModel::ForceModel(const GravityField& field, Real reflectionCoefficient,
                       std::unique_ptr<EnvironmentSharing> sharing)
    : field_(field), reflectionCoefficient_(reflectionCoefficient), sharing_(std::move(sharing)) {}

ForceModel::ForceModel(const ForceModel& other)
    : field_(other.field_),
      reflectionCoefficient_(other.reflectionCoefficient_),
      sharing_(other.sharing_ ? other.sharing_->Copy() : nullptr) {}

ForceModel& ForceModel::operator=(const ForceModel& other) {
    if (this != &other) {
        field_ = other.field_;
        reflectionCoefficient_ = other.reflectionCoefficient_;
        sharing_ = other.sharing_ ? other.sharing_->Copy() : nullptr;
    }
    return *this;
}

TimeEnvironment ComputeTimeEnvironment(Mjd t) {
    TimeEnvironment environment;
    // What the terms share is formed once: TT and TDB, the precession from
    // J2000 to the date, the mean obliquity with its cosine and sine, and
    // the Delaunay arguments (the same bits as each term forming its own).
    const EpochQuantities q = EpochQuantitiesOf(t);
    // Earth rotation with UT1 = UTC; no polar motion in the force model.
    const TerrestrialRotation rotation = CrsToTrsMatrix(t, 0.0L, q);
    environment.tdb = rotation.tdb;
    environment.toTerrestrial = rotation.matrix;
    environment.toCelestial = Transpose(rotation.matrix);
    environment.tides =
        TidalCorrections(environment.tdb, environment.toTerrestrial, q.precession, q.cosObliquity, q.sinObliquity);
    environment.toMeanJ2000 = Transpose(q.precession);
    environment.moon =
        MoonPosition(environment.tdb, environment.toMeanJ2000, q.arguments, q.cosObliquity, q.sinObliquity);
    environment.sun = SunPosition(environment.tdb, environment.toMeanJ2000, q.cosObliquity, q.sinObliquity);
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
    if (sharing_) {
        Acceleration(sharing_->At(t), position, acceleration);
    } else {
        Acceleration(ComputeTimeEnvironment(t), position, acceleration);
    }
}

void ForceModel::operator()(Mjd t, const Vector3& position, const Vector3& /*velocity*/, Vector3& acceleration) {
    if (!sharing_) {
        Acceleration(ComputeTimeEnvironment(t), position, acceleration);
        return;
    }
    Acceleration(sharing_->AtForOneThread(t), position, acceleration);
}

void ForceModel::PrepareInstants(const Mjd* instants, int count, int needed) const {
    if (sharing_) sharing_->Prefetch(instants, count, needed);
}

void ForceModel::ReserveInstants(std::size_t instants) const {
    if (sharing_) sharing_->Reserve(instants);
}

}  // namespace orbitlib
