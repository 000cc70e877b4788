// The estimated parameters of the fit: the six state parameters at the fit
// epoch followed by the force parameters of the model's recipe, each with a
// name, a unit, what it displaces in its pass and the finite-difference
// increment of that pass.  The classic model has seven (the state and
// ReflectionCoefficient), the precise model eleven (the state and the five
// empirical radiation-pressure coefficients D0, Y0, B0, Bc, Bs).  The fit,
// der.tmp and the report blocks go through the model's list in its order
// instead of counting unknowns by number.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/force_terms.h"
#include "orbitlib/forces/model_recipes.h"

namespace orbitlib {

// What a parameter displaces at the start of its pass.
enum class ParameterTarget {
    Position,  // a component of the position, km, CRS at the fit epoch
    Velocity,  // a component of the velocity, km/s, CRS at the fit epoch
    Force,     // a force parameter of the model, in its unit
};

struct EstimatedParameter {
    std::string_view name;
    std::string_view unit;
    ParameterTarget target = ParameterTarget::Position;
    // 1..3, the component, for position and velocity; the index in the
    // model's force values for a force parameter.
    int index = 0;
    // The displacement of the parameter's finite-difference pass, and the
    // unit in which the normal equations count the parameter.
    Real increment = 0.0L;
    // Its group in the report (null: a line of its own).
    const ParameterGroup* group = nullptr;
    // The instant a parameter bound to one acts at, UTC (ForceParameter).
    std::optional<Mjd> epoch{};
};

// The report group of the state: its corrections on two lines, position
// and velocity, under one title (the values have a block of their own).
inline constexpr ParameterGroup StateGroup{" corrections to position and velosity", "", false};

// The state at the fit epoch, the first six parameters of every model.
inline constexpr int StateParameterCount = 6;
inline constexpr EstimatedParameter StateParameters[StateParameterCount] = {
    {"x", "km", ParameterTarget::Position, 1, 0.001L, &StateGroup},
    {"y", "km", ParameterTarget::Position, 2, 0.001L, &StateGroup},
    {"z", "km", ParameterTarget::Position, 3, 0.001L, &StateGroup},
    {"vx", "km/s", ParameterTarget::Velocity, 1, 1e-06L, &StateGroup},
    {"vy", "km/s", ParameterTarget::Velocity, 2, 1e-06L, &StateGroup},
    {"vz", "km/s", ParameterTarget::Velocity, 3, 1e-06L, &StateGroup},
};

// The most unknowns of any model.
inline constexpr int MaxUnknownCount = StateParameterCount + MaxForceParameters;

// The parameters of a model in the order of the unknowns (and of the
// partials in a der.tmp record): a value of fixed capacity.
class ParameterList {
public:
    constexpr ParameterList() = default;
    constexpr void Append(const EstimatedParameter& p) { items_[count_++] = p; }
    constexpr std::size_t size() const { return count_; }
    constexpr bool empty() const { return count_ == 0; }
    constexpr const EstimatedParameter& operator[](std::size_t i) const { return items_[i]; }
    constexpr const EstimatedParameter* begin() const { return items_.data(); }
    constexpr const EstimatedParameter* end() const { return items_.data() + count_; }

private:
    std::array<EstimatedParameter, MaxUnknownCount> items_{};
    std::size_t count_ = 0;
};

// ParametersOf
// ------------
// The state parameters followed by the force parameters of a recipe (or of
// a model's recipe), in the recipe's order; their start values are the
// state at the fit epoch and the model's force values.
constexpr ParameterList ParametersOf(const ModelRecipe& recipe) {
    ParameterList list;
    for (const EstimatedParameter& p : StateParameters) list.Append(p);
    int index = 0;
    for (const ForceParameter& p : recipe.Parameters())
        list.Append({p.name, p.unit, ParameterTarget::Force, index++, p.increment, p.group, p.epoch});
    return list;
}
inline ParameterList ParametersOf(const ForceModel& model) { return ParametersOf(model.Recipe()); }
constexpr ParameterList ParametersOf(ModelKind kind) { return ParametersOf(RecipeOf(kind)); }

// The classic model's list, and its number of unknowns (the der.tmp record
// of 340 bytes).
inline constexpr ParameterList ClassicParameterList = ParametersOf(ModelKind::Classic);
constexpr ParameterList ClassicParameters() { return ClassicParameterList; }
inline constexpr int UnknownCount = static_cast<int>(ClassicParameterList.size());

// Finite-difference increment of unknown j = 1..UnknownCount of the classic list.
constexpr Real DifferenceStep(int j) { return ClassicParameterList[static_cast<std::size_t>(j - 1)].increment; }

// The state and the force-parameter values that the parameters describe.
struct ParameterValues {
    Vector3 position;    // km, CRS
    Vector3 velocity;    // km/s, CRS
    ForceValues force{}; // by index in the model's list, in their units
};

// Adds amount to parameter p of values.
inline void AddToParameter(const EstimatedParameter& p, Real amount, ParameterValues& values) {
    switch (p.target) {
        case ParameterTarget::Position: values.position(p.index) += amount; break;
        case ParameterTarget::Velocity: values.velocity(p.index) += amount; break;
        case ParameterTarget::Force: values.force[static_cast<std::size_t>(p.index)] += amount; break;
    }
}

// The value of parameter p in values, in its unit.
inline Real ParameterValue(const EstimatedParameter& p, const ParameterValues& values) {
    switch (p.target) {
        case ParameterTarget::Position: return values.position(p.index);
        case ParameterTarget::Velocity: return values.velocity(p.index);
        case ParameterTarget::Force: return values.force[static_cast<std::size_t>(p.index)];
    }
    return 0.0L;
}

// The value of the parameter of the list named name, or 0 when the list
// has none of that name.
inline Real ParameterValueNamed(const ParameterList& parameters, const ParameterValues& values,
                                std::string_view name) {
    for (const EstimatedParameter& p : parameters)
        if (p.name == name) return ParameterValue(p, values);
    return 0.0L;
}

}  // namespace orbitlib
