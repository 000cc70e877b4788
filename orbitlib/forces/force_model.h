// The force model of the satellite's equation of motion r'' = a(t, r, v):
// the sum of the terms of a model recipe (model_recipes.h) at a state, with
// the time-only environment of the recipe's environment function and the
// values of the recipe's force parameters.  The classic and the precise
// model are two rows of the recipe table.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/force_terms.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/forces/model_recipes.h"
#include "orbitlib/forces/time_environment.h"
#include "orbitlib/frames/earth_orientation.h"

namespace orbitlib {

// EnvironmentSharing
// ------------------
// A model's way to a store of time environments shared with other models
// (the speed module's EnvironmentCache is the one the programs use).  Every
// environment it gives is that of the store's environment function (Source)
// at the exact bits of the epoch asked for, so a model gives the same bits
// with or without one.  Every epoch it takes is UTC, as the force model's.
// Each copy of a model holds its own object (Copy), which may keep what one
// propagation used last in front of the shared store.
class EnvironmentSharing {
public:
    virtual ~EnvironmentSharing() = default;
    // A new object on the same store, for a copy of the model.
    virtual std::unique_ptr<EnvironmentSharing> Copy() const = 0;
    // The environment of the epoch utc (UTC); any number of threads at once.
    virtual TimeEnvironment At(Mjd utc) const = 0;
    // The same, for the one thread that uses this object; the reference
    // holds until the next call.
    virtual const TimeEnvironment& AtForOneThread(Mjd utc) = 0;
    // A hint: the UTC epochs utcInstants[0..needed) are needed now,
    // utcInstants[needed..count) probably soon after
    // (ForceModel::PrepareInstants).
    virtual void Prefetch(const Mjd* utcInstants, int count, int needed) const = 0;
    // The environment function whose environments the store holds: a store
    // holds those of one function only (and, for a function of an
    // Earth-orientation table, of one table).
    virtual const EnvironmentFunction& Source() const { return ClassicEnvironment; }
    // A hint: some instants distinct instants will be asked for and asked
    // again (ForceModel::ReserveInstants); a store may make room for them.
    virtual void Reserve(std::size_t /*instants*/) const {}
};

// The force model: a recipe, the gravity-field tables, the values of the
// recipe's force parameters, the Earth-orientation table of an environment
// function that uses one, and, when it is given one, a way to a store of
// time environments shared with other models.  The model itself is physics
// only: it reads no process environment and starts no thread.  Evaluations
// are const and thread-safe; what a shared store keeps between calls is
// only the time-only part of each instant, which gives back exactly the
// bits it would compute afresh, so two models with different parameter
// values can run side by side.
//
// Copies of a model share its store (the environment does not depend on the
// parameter values or the field), so the fit's passes, each with its own
// copy and values, compute each instant once between them.
class ForceModel {
public:
    // The classic model with the tables of LoadGravityField and the start
    // values; every evaluation computes its environment afresh.
    ForceModel();

    // Given:
    //   recipe       the model (held by address: it must outlive the model
    //                and its copies; the rows of ModelRecipes do)
    //   field        the gravity-field tables (copied)
    //   values       the values of the recipe's force parameters, in the
    //                order of its list, in their units
    //   orientation  the Earth-orientation table of an environment function
    //                that uses one (held, not copied, by the model and its
    //                copies; null: a table without lines, xp, yp and
    //                UT1 - UTC 0); not held for one that does not
    //   sharing      the way to a shared store (null: none)
    // Throws std::logic_error for a recipe whose environment function does
    // not fill what its terms read, and for a sharing whose store holds the
    // environments of another environment function.
    ForceModel(const ModelRecipe& recipe, const GravityField& field, const ForceValues& values,
               std::shared_ptr<const EarthOrientation> orientation = nullptr,
               std::unique_ptr<EnvironmentSharing> sharing = nullptr);

    ForceModel(const ForceModel& other);
    ForceModel& operator=(const ForceModel& other);
    ForceModel(ForceModel&&) noexcept = default;
    ForceModel& operator=(ForceModel&&) noexcept = default;
    ~ForceModel() = default;

    const ModelRecipe& Recipe() const { return *recipe_; }

    // The force parameters in the order of their values: those of the
    // recipe's terms, the first term's first.
    std::span<const ForceParameter> ForceParameters() const { return recipe_->Parameters(); }
    // Their values, in their units (entries beyond the list are 0).
    const ForceValues& Values() const { return values_; }
    void SetValues(const ForceValues& values) { values_ = values; }

    // The Earth-orientation table of the environment function (null when
    // it uses none).
    const std::shared_ptr<const EarthOrientation>& Orientation() const { return orientation_; }

    const GravityField& Field() const { return field_; }

    // True when the model and its copies share a store of time environments.
    bool SharesEnvironments() const { return sharing_ != nullptr; }

    // Environment
    // -----------
    // The time-dependent part of an evaluation at the epoch utc (UTC),
    // computed afresh, never from a shared store: the recipe's environment
    // function (ComputeTimeEnvironment for the classic model, which depends
    // on nothing in the model; ComputePreciseEnvironment with the model's
    // table for the precise one).
    TimeEnvironment Environment(Mjd utc) const;

    // Acceleration
    // ------------
    // The state-dependent part: the accelerations of the recipe's terms,
    // each with its own parameter values, added in the recipe's order to a
    // sum that starts at 0 (for both models: central term and geopotential
    // with the tides, Moon, Sun, radiation pressure).  The first form gives
    // the terms a velocity of 0 (the classic model reads none).
    //
    // Given:
    //   environment   of the moment (Environment)
    //   position      satellite, km, CRS
    //   velocity      satellite, km/s, CRS
    // Returned:
    //   acceleration  km/s^2, CRS; its previous content is discarded
    void Acceleration(const TimeEnvironment& environment, const Vector3& position,
                      Vector3& acceleration) const;
    void Acceleration(const TimeEnvironment& environment, const Vector3& position, const Vector3& velocity,
                      Vector3& acceleration) const;

    // EquationsOfMotion
    // -----------------
    // The right-hand side of r'' = a(t, r, v): Environment(utc) then
    // Acceleration, bit for bit the same.  With a shared store the
    // environment of utc is taken from it (computed there by the same
    // function on the first request of utc), so the result is the same to
    // the last bit with or without one.
    //
    // Given:
    //   utc           epoch, UTC
    //   position      km, CRS
    //   velocity      km/s, CRS
    // Returned:
    //   acceleration  km/s^2, CRS; its previous content is discarded
    void EquationsOfMotion(Mjd utc, const Vector3& position, const Vector3& velocity,
                           Vector3& acceleration) const;

    // The model as a right-hand side void(Mjd utc, const Vector3&, const
    // Vector3&, Vector3&), the epoch UTC as in EquationsOfMotion.
    // The const form is EquationsOfMotion.  The non-const form, which an
    // integrator holding its own copy of the model calls, gives the same bits
    // and first looks among the environments this object used last
    // (EnvironmentSharing::AtForOneThread) when it shares a store; like every non-const
    // member it is for one thread at a time.
    void operator()(Mjd utc, const Vector3& position, const Vector3& velocity,
                    Vector3& acceleration) const {
        EquationsOfMotion(utc, position, velocity, acceleration);
    }
    void operator()(Mjd utc, const Vector3& position, const Vector3& velocity, Vector3& acceleration);

    // PrepareInstants
    // ---------------
    // A hint of the integrator before a step: the equations of motion will
    // be evaluated at the UTC epochs utcInstants[0..needed) in this step
    // and probably at utcInstants[needed..count) in the next; passed to the
    // shared store (EnvironmentSharing::Prefetch), which may compute them
    // ahead; without one, nothing is done.  Results do not depend on it.
    void PrepareInstants(const Mjd* utcInstants, int count, int needed) const;

    // True when a term of the recipe has boundaries within a step (the
    // precise model's shadow crossings): its steps end there
    // (StepBoundaryInStep).
    bool HasStepBoundaries() const { return recipe_->HasStepBoundaries(); }

    // The Earth's GM of the central term, km^3/s^2 (the propagation chooses
    // its grid step from the orbit with it).
    Real GravitationalParameter() const;

    // StepBoundaryInStep
    // ------------------
    // The first boundary of any term of the recipe within an integration
    // step of h seconds from the epoch t0 to t1, both UTC, on the positions
    // the step gives (positionAt(s), km, CRS): an offset s in
    // [MinimumBoundaryOffset, h - MinimumBoundaryOffset], or nothing (always
    // for a step of at most 2 MinimumBoundaryOffset and for a recipe
    // without boundaries).  The precise model's term of radiation pressure
    // in the shadow gives the first entry into or exit from the penumbra or
    // the umbra (FirstShadowCrossing, with its Sun taken linearly between
    // its places at t0 and t1).  An integration whose steps end at these
    // offsets has the kinks of the force at step ends, where its
    // polynomials do not have to follow them.
    template <class PositionAt>
    std::optional<Real> StepBoundaryInStep(Mjd t0, Mjd t1, Real h, const PositionAt& positionAt) const;

    // ReserveInstants
    // ---------------
    // A hint of the fit before its first iteration: its passes and
    // iterations will use some instants distinct instants, every one again
    // in each iteration; passed to the shared store
    // (EnvironmentSharing::Reserve), which may make room for them.  Without
    // one, nothing is done.  Results do not depend on it.
    void ReserveInstants(std::size_t instants) const;

private:
    // The environment at the epoch utc, UTC (shared store or afresh).
    TimeEnvironment EnvironmentAt(Mjd utc) const;
    // StepBoundaryInStep of a recipe with boundaries; t0, t1 UTC.
    std::optional<Real> FirstBoundary(Mjd t0, Mjd t1, Real h,
                                      const std::function<Vector3(Real)>& positionAt) const;

    const ModelRecipe* recipe_;
    GravityField field_;
    ForceValues values_{};
    std::shared_ptr<const EarthOrientation> orientation_;
    std::unique_ptr<EnvironmentSharing> sharing_;
};

template <class PositionAt>
std::optional<Real> ForceModel::StepBoundaryInStep(Mjd t0, Mjd t1, Real h, const PositionAt& positionAt) const {
    if (!recipe_->HasStepBoundaries() || !(h > 2.0L * MinimumBoundaryOffset)) return std::nullopt;
    return FirstBoundary(t0, t1, h, std::function<Vector3(Real)>(positionAt));
}

}  // namespace orbitlib
