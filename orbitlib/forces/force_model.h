// The force model of the satellite's equation of motion r'' = a(t, r): the
// Earth's central attraction, the 12 x 12 gravity field with degree-2 solid
// tides, the Moon and the Sun as point masses, and solar radiation pressure.
#pragma once

#include <array>
#include <cstdint>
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

class EnvironmentCache;

// The exact bits of a UTC epoch: the 64-bit significand (with its explicit
// integer bit) and the sign with the 15-bit exponent of the 80-bit extended
// real; the bytes beyond the tenth are padding and take no part.
struct EpochBits {
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
    static EpochBits Of(Mjd t);
    friend bool operator==(const EpochBits&, const EpochBits&) = default;
};

// RecentEnvironments
// ------------------
// The last few environments one propagation used, held in front of the
// shared cache: a step of the integrator asks for each of its eight instants
// four times, so three of four requests are served here without touching
// the shared, locked store.  Kept by value in each force model object and
// used only by its non-const evaluation (one propagation, one thread); the
// values are exact, being ComputeTimeEnvironment of the exact bits of t.
class RecentEnvironments {
public:
    static constexpr int Size = 8;
    // The environment of t if held, else null.
    const TimeEnvironment* Find(Mjd t) const {
        const EpochBits bits = EpochBits::Of(t);
        for (const Slot& slot : slots_)
            if (slot.used && slot.bits == bits) return &slot.environment;
        return nullptr;
    }
    // Holds the environment of t in place of the oldest one.
    const TimeEnvironment& Keep(Mjd t, const TimeEnvironment& environment) {
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % Size;
        slot = Slot{EpochBits::Of(t), true, environment};
        return slot.environment;
    }

private:
    struct Slot {
        EpochBits bits;
        bool used = false;
        TimeEnvironment environment;
    };
    std::array<Slot, Size> slots_{};
    int next_ = 0;
};

// The force model: the gravity-field tables and the radiation-pressure
// coefficient, and the shared store of time environments.  Evaluations are
// const and thread-safe; what they keep between calls is only the time-only
// part of each instant, which gives back exactly the bits it would compute
// afresh, so two models with different coefficients can run side by side.
//
// Copies of a model share its EnvironmentCache (the environment does not
// depend on the coefficient or the field), so the fit's eight passes, each
// with its own copy and coefficient, compute each instant once between them.
class ForceModel {
public:
    // The model with the tables of LoadGravityField and ReflectionCoefficient
    // = 0, and a new cache as DefaultEnvironmentCache gives.
    ForceModel();
    explicit ForceModel(const GravityField& field, Real reflectionCoefficient = 0.0L);
    // The same with the given cache (null: every evaluation computes its
    // environment afresh).
    ForceModel(const GravityField& field, Real reflectionCoefficient,
               std::shared_ptr<EnvironmentCache> environments);

    // A new cache of EnvironmentCache::DefaultCapacity environments with
    // ORBIT_THREADS - 1 helper threads (at most
    // EnvironmentCache::MaxHelperThreads), or null when ORBIT_ENV_CACHE turns
    // the sharing off (ReadRunOptions).
    static std::shared_ptr<EnvironmentCache> DefaultEnvironmentCache();

    // Magnitude of the radiation-pressure acceleration at one astronomical
    // unit from the Sun, km/s^2.
    Real ReflectionCoefficient() const { return reflectionCoefficient_; }
    void SetReflectionCoefficient(Real coefficient) { reflectionCoefficient_ = coefficient; }

    const GravityField& Field() const { return field_; }

    // The cache that this model and its copies share (null: none).
    const std::shared_ptr<EnvironmentCache>& Environments() const { return environments_; }
    void ShareEnvironments(std::shared_ptr<EnvironmentCache> environments) {
        environments_ = std::move(environments);
    }

    // Environment
    // -----------
    // The time-dependent part of an evaluation at the UTC epoch t:
    //   (tdb, M) = CrsToTrsMatrix(t, 0); M' = Transpose(M);
    //   tides = TidalCorrections(tdb, M);
    //   Q = Transpose(PrecessionMatrix(J2000, tdb));
    //   the Moon and the Sun of the series, and the light-time-shifted Sun of
    //   the radiation pressure, all rotated with Q
    // (ComputeTimeEnvironment, never from the cache).  It depends on nothing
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
    // bit for bit the same.  With a cache the environment of t is taken from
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
    // (RecentEnvironments) when it shares a cache; like every non-const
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
    // at instants[needed..count) in the next.  With a cache, the environments
    // missing there are computed now, side by side on its helper threads
    // (EnvironmentCache::Prefetch); without one, nothing is done.  Results do
    // not depend on it.
    void PrepareInstants(const Mjd* instants, int count, int needed) const;

private:
    GravityField field_;
    Real reflectionCoefficient_ = 0.0L;
    std::shared_ptr<EnvironmentCache> environments_;
    RecentEnvironments recent_;
};

}  // namespace orbitlib
