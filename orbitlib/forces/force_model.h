// The force model of the satellite's equation of motion r'' = a(t, r, v), in
// one of two kinds.  The classic model: the Earth's central attraction, the
// 12 x 12 gravity field with degree-2 solid tides in a terrestrial frame of
// UT1 = UTC without polar motion, the Moon and the Sun as point masses, and
// a solar radiation pressure of one coefficient, always on, away from the
// Sun.  The precise model: the same field in the terrestrial frame of the
// epoch's pole coordinates and UT1 - UTC (from an Earth-orientation table),
// with the conventional degree-2 solid tides of the series Moon and Sun and
// the permanent tide; the same Moon and Sun; and the empirical radiation
// pressure of five coefficients in the Sun-oriented frame, scaled by the
// fraction of the Sun's disc seen past the Earth.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "orbitlib/forces/empirical_radiation.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/frames/earth_orientation.h"
#include "orbitlib/forces/point_masses.h"
#include "orbitlib/forces/tides.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Which force model: the classic one (the default) or the precise one.
enum class ModelKind { Classic, Precise };

// The name of a kind as the settings line and the report give it:
// "classic", "precise".
const char* ModelKindName(ModelKind kind);

// Everything an evaluation of the force model needs that depends only on the
// moment, not on the satellite nor on the radiation-pressure coefficient; so
// one environment may serve any number of propagations at the same instant.
struct TimeEnvironment {
    Mjd tdb = 0.0L;          // the dynamical time of the evaluation, TDB
    Matrix3 toTerrestrial;   // CRS -> TRS: classic R3(GAST) PN(TDB), UT1 = UTC, no polar
                             // motion; precise W R3(GAST) PN(TDB) of the epoch's xp, yp, UT1 - UTC
    Matrix3 toCelestial;     // TRS -> CRS: transpose of toTerrestrial
    TidalIncrements tides;   // degree-2 solid-tide increments (classic TidalCorrections,
                             // precise ConventionalTides)
    Matrix3 toMeanJ2000;     // mean equator and equinox of date -> CRS
    ThirdBody moon;          // lunar series, km, CRS
    ThirdBody sun;           // solar series, km, CRS
    Vector3 radiationSun;    // low-precision Sun one light time earlier, km, CRS

    friend constexpr bool operator==(const TimeEnvironment&, const TimeEnvironment&) = default;
};

// ComputeTimeEnvironment
// ----------------------
// The classic model's environment of the UTC epoch t, computed from
// scratch: the CRS -> TRS rotation of the epoch (UT1 = UTC, no polar
// motion) and its transpose, the classic tidal increments, the rotation of
// the mean equator and equinox of date to the CRS, the Moon and the Sun of
// the series and the low-precision Sun one light time earlier of the
// radiation pressure, in the CRS; its TDB with them.
TimeEnvironment ComputeTimeEnvironment(Mjd t);

// ComputePreciseEnvironment
// -------------------------
// The precise model's environment of the UTC epoch t, computed from
// scratch: as ComputeTimeEnvironment, but the CRS -> TRS rotation holds the
// pole coordinates and UT1 - UTC of the table at t (EarthOrientationAt) and
// the tidal increments are the conventional ones of the series Moon and Sun
// in that terrestrial frame.
TimeEnvironment ComputePreciseEnvironment(Mjd t, const EarthOrientation& orientation);

// EnvironmentSharing
// ------------------
// A model's way to a store of time environments shared with other models
// (the speed module's EnvironmentCache is the one the programs use).  Every
// environment it gives is ComputeTimeEnvironment of the exact bits of t, so
// a model gives the same bits with or without one.  Each copy of a model
// holds its own object (Copy), which may keep what one propagation used last
// in front of the shared store.
class EnvironmentSharing {
public:
    virtual ~EnvironmentSharing() = default;
    // A new object on the same store, for a copy of the model.
    virtual std::unique_ptr<EnvironmentSharing> Copy() const = 0;
    // The environment of t; any number of threads at once.
    virtual TimeEnvironment At(Mjd t) const = 0;
    // The same, for the one thread that uses this object; the reference
    // holds until the next call.
    virtual const TimeEnvironment& AtForOneThread(Mjd t) = 0;
    // A hint: instants[0..needed) are needed now, instants[needed..count)
    // probably soon after (ForceModel::PrepareInstants).
    virtual void Prefetch(const Mjd* instants, int count, int needed) const = 0;
    // The kind of model whose environments the store holds: a store holds
    // the environments of one kind only (and, for the precise kind, of one
    // Earth-orientation table).
    virtual ModelKind Kind() const { return ModelKind::Classic; }
    // A hint: some instants distinct instants will be asked for and asked
    // again (ForceModel::ReserveInstants); a store may make room for them.
    virtual void Reserve(std::size_t /*instants*/) const {}
};

// The force model: the gravity-field tables and the radiation-pressure
// coefficient, and, when it is given one, a way to a store of time
// environments shared with other models.  The model itself is physics only:
// it reads no process environment and starts no thread.  Evaluations are
// const and thread-safe; what a shared store keeps between calls is only the
// time-only part of each instant, which gives back exactly the bits it would
// compute afresh, so two models with different coefficients can run side by
// side.
//
// Copies of a model share its store (the environment does not depend on the
// coefficient or the field), so the fit's eight passes, each with its own
// copy and coefficient, compute each instant once between them.
class ForceModel {
public:
    // The model with the tables of LoadGravityField and ReflectionCoefficient
    // = 0; every evaluation computes its environment afresh.
    ForceModel();
    explicit ForceModel(const GravityField& field, Real reflectionCoefficient = 0.0L);
    // The same with the given sharing (null: none).
    ForceModel(const GravityField& field, Real reflectionCoefficient, std::unique_ptr<EnvironmentSharing> sharing);

    // Precise
    // -------
    // The precise model of the field, the Earth-orientation table (held, not
    // copied, by the model and its copies; a null table counts as a table
    // without lines: xp, yp and UT1 - UTC 0) and the empirical coefficients,
    // with the given sharing (null: none).  Throws std::logic_error for a
    // sharing whose store holds the environments of the classic kind.
    static ForceModel Precise(const GravityField& field, std::shared_ptr<const EarthOrientation> orientation,
                              const EmpiricalCoefficients& coefficients = {},
                              std::unique_ptr<EnvironmentSharing> sharing = nullptr);

    ForceModel(const ForceModel& other);
    ForceModel& operator=(const ForceModel& other);
    ForceModel(ForceModel&&) noexcept = default;
    ForceModel& operator=(ForceModel&&) noexcept = default;
    ~ForceModel() = default;

    ModelKind Kind() const { return kind_; }

    // Magnitude of the radiation-pressure acceleration at one astronomical
    // unit from the Sun, km/s^2 (the classic model's radiation pressure).
    Real ReflectionCoefficient() const { return reflectionCoefficient_; }
    void SetReflectionCoefficient(Real coefficient) { reflectionCoefficient_ = coefficient; }

    // The five coefficients of the precise model's radiation pressure,
    // km/s^2 at one astronomical unit.
    const EmpiricalCoefficients& Empirical() const { return empirical_; }
    void SetEmpirical(const EmpiricalCoefficients& coefficients) { empirical_ = coefficients; }

    // The Earth-orientation table of the precise model (null for classic).
    const std::shared_ptr<const EarthOrientation>& Orientation() const { return orientation_; }

    const GravityField& Field() const { return field_; }

    // True when the model and its copies share a store of time environments.
    bool SharesEnvironments() const { return sharing_ != nullptr; }

    // Environment
    // -----------
    // The time-dependent part of an evaluation at the UTC epoch t, computed
    // afresh, never from a shared store: ComputeTimeEnvironment(t) for the
    // classic model (it depends on nothing in the model),
    // ComputePreciseEnvironment(t, the model's table) for the precise one.
    TimeEnvironment Environment(Mjd t) const;

    // Acceleration
    // ------------
    // The state-dependent part, summed in this order: central term,
    // geopotential (with the tides), Moon, Sun, radiation pressure.  Classic:
    // RadiationPressureAt with ReflectionCoefficient (no velocity needed, so
    // the first form serves it).  Precise: EmpiricalRadiationAcceleration of
    // the position, the velocity, environment.radiationSun and Empirical(),
    // times SunlitFraction(position, radiationSun).
    //
    // Given:
    //   environment   of the moment (Environment)
    //   position      satellite, km, CRS
    //   velocity      satellite, km/s, CRS (the precise radiation pressure)
    // Returned:
    //   acceleration  km/s^2, CRS; its previous content is discarded
    void Acceleration(const TimeEnvironment& environment, const Vector3& position,
                      Vector3& acceleration) const;
    void Acceleration(const TimeEnvironment& environment, const Vector3& position, const Vector3& velocity,
                      Vector3& acceleration) const;

    // EquationsOfMotion
    // -----------------
    // The right-hand side of r'' = a(t, r): Environment(t) then Acceleration,
    // bit for bit the same.  With a shared store the environment of t is taken from
    // it (computed there by the same function on the first request of t), so
    // the result is the same to the last bit with or without one.
    //
    // Given:
    //   t             epoch, UTC
    //   position      km, CRS
    //   velocity      km/s, CRS (used by the precise radiation pressure)
    // Returned:
    //   acceleration  km/s^2, CRS; its previous content is discarded
    void EquationsOfMotion(Mjd t, const Vector3& position, const Vector3& velocity,
                           Vector3& acceleration) const;

    // The model as a right-hand side void(Mjd, const Vector3&, const Vector3&, Vector3&).
    // The const form is EquationsOfMotion.  The non-const form, which an
    // integrator holding its own copy of the model calls, gives the same bits
    // and first looks among the environments this object used last
    // (EnvironmentSharing::AtForOneThread) when it shares a store; like every non-const
    // member it is for one thread at a time.
    void operator()(Mjd t, const Vector3& position, const Vector3& velocity,
                    Vector3& acceleration) const {
        EquationsOfMotion(t, position, velocity, acceleration);
    }
    void operator()(Mjd t, const Vector3& position, const Vector3& velocity, Vector3& acceleration);

    // PrepareInstants
    // ---------------
    // A hint of the integrator before a step: the equations of motion will
    // be evaluated at the UTC instants[0..needed) in this step and probably
    // at instants[needed..count) in the next; passed to the shared store
    // (EnvironmentSharing::Prefetch), which may compute them ahead; without
    // one, nothing is done.  Results do not depend on it.
    void PrepareInstants(const Mjd* instants, int count, int needed) const;

    // True for the precise model: its steps end at the shadow boundaries
    // (StepBoundaryInStep).
    bool HasStepBoundaries() const { return kind_ == ModelKind::Precise; }

    // StepBoundaryInStep
    // ------------------
    // Where, within an integration step of h seconds from the UTC epoch t0
    // to t1,
    // the satellite first enters or leaves the penumbra or the umbra of the
    // Earth: the first offset s in [MinimumBoundaryOffset, h) at which
    // PenumbraMargin or UmbraMargin changes sign, found on the positions the
    // step gives (positionAt(s), km, CRS) with the Sun of the radiation
    // pressure taken linearly between its places at t0 and t1; sampled
    // every ShadowSampling seconds and refined by bisection to
    // ShadowBoundaryTolerance.  Nothing for the classic model, whose
    // radiation pressure knows no shadow, and for a step without such a
    // crossing.  An integration whose steps end at these offsets has the
    // kinks of the shadow factor at step ends, where its polynomials do not
    // have to follow them.
    template <class PositionAt>
    std::optional<Real> StepBoundaryInStep(Mjd t0, Mjd t1, Real h, const PositionAt& positionAt) const;

    static constexpr Real MinimumBoundaryOffset = 1.0L;      // s
    static constexpr Real ShadowSampling = 30.0L;            // s
    static constexpr Real ShadowBoundaryTolerance = 1e-4L;   // s

    // ReserveInstants
    // ---------------
    // A hint of the fit before its first iteration: its passes and
    // iterations will use some instants distinct instants, every one again
    // in each iteration; passed to the shared store
    // (EnvironmentSharing::Reserve), which may make room for them.  Without
    // one, nothing is done.  Results do not depend on it.
    void ReserveInstants(std::size_t instants) const;

private:
    // The Sun of the radiation pressure at t (shared store or afresh).
    Vector3 RadiationSunAt(Mjd t) const;
    std::optional<Real> FirstSignChange(Real h, const Vector3& sun0, const Vector3& sun1,
                                        const std::function<Vector3(Real)>& positionAt) const;

    GravityField field_;
    ModelKind kind_ = ModelKind::Classic;
    Real reflectionCoefficient_ = 0.0L;
    EmpiricalCoefficients empirical_;
    std::shared_ptr<const EarthOrientation> orientation_;
    std::unique_ptr<EnvironmentSharing> sharing_;
};

template <class PositionAt>
std::optional<Real> ForceModel::StepBoundaryInStep(Mjd t0, Mjd t1, Real h, const PositionAt& positionAt) const {
    if (kind_ != ModelKind::Precise || !(h > 2.0L * MinimumBoundaryOffset)) return std::nullopt;
    return FirstSignChange(h, RadiationSunAt(t0), RadiationSunAt(t1), std::function<Vector3(Real)>(positionAt));
}

}  // namespace orbitlib
