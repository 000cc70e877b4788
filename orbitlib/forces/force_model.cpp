#include "orbitlib/forces/force_model.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "orbitlib/core/constants.h"
#include "orbitlib/forces/constants.h"
#include "orbitlib/forces/conventional_tides.h"
#include "orbitlib/forces/earth_shadow.h"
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

ForceModel ForceModel::Precise(const GravityField& field, std::shared_ptr<const EarthOrientation> orientation,
                               const EmpiricalCoefficients& coefficients,
                               std::unique_ptr<EnvironmentSharing> sharing) {
    if (sharing && sharing->Kind() != ModelKind::Precise)
        throw std::logic_error("the precise force model was given a store of the classic model's environments");
    ForceModel model(field, 0.0L, std::move(sharing));
    model.kind_ = ModelKind::Precise;
    model.empirical_ = coefficients;
    model.orientation_ = orientation ? std::move(orientation) : std::make_shared<const EarthOrientation>();
    return model;
}

ForceModel::ForceModel(const ForceModel& other)
    : field_(other.field_),
      kind_(other.kind_),
      reflectionCoefficient_(other.reflectionCoefficient_),
      empirical_(other.empirical_),
      orientation_(other.orientation_),
      sharing_(other.sharing_ ? other.sharing_->Copy() : nullptr) {}

ForceModel& ForceModel::operator=(const ForceModel& other) {
    if (this != &other) {
        field_ = other.field_;
        kind_ = other.kind_;
        reflectionCoefficient_ = other.reflectionCoefficient_;
        empirical_ = other.empirical_;
        orientation_ = other.orientation_;
        sharing_ = other.sharing_ ? other.sharing_->Copy() : nullptr;
    }
    return *this;
}

const char* ModelKindName(ModelKind kind) { return kind == ModelKind::Precise ? "precise" : "classic"; }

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

TimeEnvironment ComputePreciseEnvironment(Mjd t, const EarthOrientation& orientation) {
    TimeEnvironment environment;
    const OrientationValues pole = EarthOrientationAt(orientation, t);
    const TerrestrialRotation rotation = CrsToTrsMatrixWithPole(t, pole.xp, pole.yp, pole.ut1MinusUtc);
    environment.tdb = rotation.tdb;
    environment.toTerrestrial = rotation.matrix;
    environment.toCelestial = Transpose(rotation.matrix);
    environment.toMeanJ2000 = Transpose(PrecessionMatrix(J2000, environment.tdb));
    environment.moon = MoonPosition(environment.tdb, environment.toMeanJ2000);
    environment.sun = SunPosition(environment.tdb, environment.toMeanJ2000);
    environment.tides = ConventionalTides(MatrixTimesVector(environment.toTerrestrial, environment.moon.position),
                                          MatrixTimesVector(environment.toTerrestrial, environment.sun.position));
    environment.radiationSun = RadiationPressureSunPosition(environment.tdb, environment.toMeanJ2000);
    return environment;
}

TimeEnvironment ForceModel::Environment(Mjd t) const {
    if (kind_ == ModelKind::Precise) return ComputePreciseEnvironment(t, *orientation_);
    return ComputeTimeEnvironment(t);
}

void ForceModel::Acceleration(const TimeEnvironment& environment, const Vector3& position,
                              Vector3& acceleration) const {
    Acceleration(environment, position, Vector3(), acceleration);
}

void ForceModel::Acceleration(const TimeEnvironment& environment, const Vector3& position, const Vector3& velocity,
                              Vector3& acceleration) const {
    CentralAcceleration(position, acceleration);
    GeopotentialAcceleration(field_, environment.tides, position, environment.toTerrestrial,
                             environment.toCelestial, acceleration);
    ThirdBodyAcceleration(MoonGM, environment.moon, position, acceleration);
    ThirdBodyAcceleration(SunGM, environment.sun, position, acceleration);
    if (kind_ == ModelKind::Classic) {
        RadiationPressureAt(environment.radiationSun, reflectionCoefficient_, position, acceleration);
        return;
    }
    const Real lit = SunlitFraction(position, environment.radiationSun);
    if (lit == 0.0L) return;
    const Vector3 pressure = EmpiricalRadiationAcceleration(position, velocity, environment.radiationSun, empirical_);
    for (int k = 1; k <= 3; ++k) acceleration(k) = acceleration(k) + lit * pressure(k);
}

void ForceModel::EquationsOfMotion(Mjd t, const Vector3& position, const Vector3& velocity,
                                   Vector3& acceleration) const {
    if (sharing_) {
        Acceleration(sharing_->At(t), position, velocity, acceleration);
    } else {
        Acceleration(Environment(t), position, velocity, acceleration);
    }
}

void ForceModel::operator()(Mjd t, const Vector3& position, const Vector3& velocity, Vector3& acceleration) {
    if (!sharing_) {
        Acceleration(Environment(t), position, velocity, acceleration);
        return;
    }
    Acceleration(sharing_->AtForOneThread(t), position, velocity, acceleration);
}

Vector3 ForceModel::RadiationSunAt(Mjd t) const {
    return sharing_ ? sharing_->At(t).radiationSun : Environment(t).radiationSun;
}

std::optional<Real> ForceModel::FirstSignChange(Real h, const Vector3& sun0, const Vector3& sun1,
                                                const std::function<Vector3(Real)>& positionAt) const {
    const auto sunAt = [&](Real s) {
        const Real f = s / h;
        return Vector3(sun0(1) + f * (sun1(1) - sun0(1)), sun0(2) + f * (sun1(2) - sun0(2)),
                       sun0(3) + f * (sun1(3) - sun0(3)));
    };
    // Both margins at s: their product with the margins at another offset
    // is negative where one of them changed sign in between.
    struct Margins {
        Real penumbra;
        Real umbra;
    };
    const auto marginsAt = [&](Real s) {
        const Vector3 r = positionAt(s);
        const Vector3 sun = sunAt(s);
        return Margins{PenumbraMargin(r, sun), UmbraMargin(r, sun)};
    };
    const auto crossed = [](const Margins& a, const Margins& b) {
        return (a.penumbra < 0.0L) != (b.penumbra < 0.0L) || (a.umbra < 0.0L) != (b.umbra < 0.0L);
    };
    Real low = MinimumBoundaryOffset;
    Margins atLow = marginsAt(low);
    const int samples = static_cast<int>(std::ceil((h - low) / ShadowSampling));
    for (int i = 1; i <= samples; ++i) {
        const Real high = i == samples ? h : low + ShadowSampling;
        const Margins atHigh = marginsAt(high);
        if (crossed(atLow, atHigh)) {
            // Bisection: low keeps the side of the step start.
            Real a = low, b = high;
            while (b - a > ShadowBoundaryTolerance) {
                const Real middle = 0.5L * (a + b);
                if (crossed(atLow, marginsAt(middle))) {
                    b = middle;
                } else {
                    a = middle;
                }
            }
            // A crossing within a second of the step's end is left there.
            if (h - b < MinimumBoundaryOffset) return std::nullopt;
            return b;
        }
        low = high;
        atLow = atHigh;
    }
    return std::nullopt;
}

void ForceModel::PrepareInstants(const Mjd* instants, int count, int needed) const {
    if (sharing_) sharing_->Prefetch(instants, count, needed);
}

void ForceModel::ReserveInstants(std::size_t instants) const {
    if (sharing_) sharing_->Reserve(instants);
}

}  // namespace orbitlib
