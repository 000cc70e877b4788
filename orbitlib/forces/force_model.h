// The force model of the satellite's equation of motion r'' = a(t, r): the
// Earth's central attraction, the 12 x 12 gravity field with degree-2 solid
// tides, the Moon and the Sun as point masses, and solar radiation pressure.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/forces/point_masses.h"
#include "orbitlib/forces/tides.h"
#include "orbitlib/core/vectors.h"

namespace orbitlib {

// Everything an evaluation of the force model needs that depends only on the
// moment, not on the satellite nor on the radiation-pressure coefficient; so
// one environment may serve any number of propagations at the same instant.
struct TimeEnvironment {
    Mjd tdb = 0.0L;          // the dynamical time of the evaluation, TDB
    Matrix3 toTerrestrial;   // CRS -> TRS: R3(GAST) PN(TDB), UT1 = UTC, no polar motion
    Matrix3 toCelestial;     // TRS -> CRS: transpose of toTerrestrial
    TidalIncrements tides;   // degree-2 solid-tide increments
    Matrix3 toMeanJ2000;     // mean equator and equinox of date -> CRS
    ThirdBody moon;          // lunar series, km, CRS
    ThirdBody sun;           // solar series, km, CRS
    Vector3 radiationSun;    // low-precision Sun one light time earlier, km, CRS

    friend constexpr bool operator==(const TimeEnvironment&, const TimeEnvironment&) = default;
};

// ComputeTimeEnvironment
// ----------------------
// The environment of the UTC epoch t, computed from scratch:
//   (tdb, M) = CrsToTrsMatrix(t, 0); M' = Transpose(M);
//   tides = TidalCorrections(tdb, M);
//   Q = Transpose(PrecessionMatrix(J2000, tdb));
//   the Moon and the Sun of the series, and the light-time-shifted Sun of
//   the radiation pressure, all rotated with Q.
TimeEnvironment ComputeTimeEnvironment(Mjd t);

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

    ForceModel(const ForceModel& other);
    ForceModel& operator=(const ForceModel& other);
    ForceModel(ForceModel&&) noexcept = default;
    ForceModel& operator=(ForceModel&&) noexcept = default;
    ~ForceModel() = default;

    // Magnitude of the radiation-pressure acceleration at one astronomical
    // unit from the Sun, km/s^2.
    Real ReflectionCoefficient() const { return reflectionCoefficient_; }
    void SetReflectionCoefficient(Real coefficient) { reflectionCoefficient_ = coefficient; }

    const GravityField& Field() const { return field_; }

    // True when the model and its copies share a store of time environments.
    bool SharesEnvironments() const { return sharing_ != nullptr; }

    // Environment
    // -----------
    // The time-dependent part of an evaluation at the UTC epoch t:
    //   (tdb, M) = CrsToTrsMatrix(t, 0); M' = Transpose(M);
    //   tides = TidalCorrections(tdb, M);
    //   Q = Transpose(PrecessionMatrix(J2000, tdb));
    //   the Moon and the Sun of the series, and the light-time-shifted Sun of
    //   the radiation pressure, all rotated with Q
    // (ComputeTimeEnvironment, never from a shared store).  It depends on nothing
    // in the model.
    TimeEnvironment Environment(Mjd t) const;

    // Acceleration
    // ------------
    // The position-dependent part, summed in this order: central term,
    // geopotential (with the tides), Moon, Sun, radiation pressure.
    //
    // Given:
    //   environment   of the moment (Environment)
    //   position      satellite, km, CRS
    // Returned:
    //   acceleration  km/s^2, CRS; its previous content is discarded
    void Acceleration(const TimeEnvironment& environment, const Vector3& position,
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
    //   velocity      km/s, CRS (not used: no velocity-dependent force)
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

    // ReserveInstants
    // ---------------
    // A hint of the fit before its first iteration: its passes and
    // iterations will use some instants distinct instants, every one again
    // in each iteration; passed to the shared store
    // (EnvironmentSharing::Reserve), which may make room for them.  Without
    // one, nothing is done.  Results do not depend on it.
    void ReserveInstants(std::size_t instants) const;

private:
    GravityField field_;
    Real reflectionCoefficient_ = 0.0L;
    std::unique_ptr<EnvironmentSharing> sharing_;
};

}  // namespace orbitlib
