// The estimated parameters of the fit: each has a name, a unit, the kind of
// quantity it displaces in a pass and the finite-difference increment of
// that pass.  The list depends on the kind of force model: the classic
// model's seven (the state and ReflectionCoefficient) or the precise
// model's eleven (the state and the five empirical radiation-pressure
// coefficients D0, Y0, B0, Bc, Bs).  The fit, der.tmp and the report blocks
// go through the model's list in its order instead of counting unknowns by
// number.
#pragma once

#include <array>
#include <iterator>
#include <span>
#include <string_view>

#include "orbitlib/core/vectors.h"
#include "orbitlib/forces/empirical_radiation.h"
#include "orbitlib/forces/force_model.h"

namespace orbitlib {

// What a parameter displaces at the start of its pass.
enum class ParameterKind {
    Position,               // a component of the position, km, CRS at the fit epoch
    Velocity,               // a component of the velocity, km/s, CRS at the fit epoch
    ReflectionCoefficient,  // the radiation-pressure acceleration at 1 AU, km/s^2
    Empirical,              // a coefficient of the empirical radiation pressure at 1 AU, km/s^2
};

struct EstimatedParameter {
    std::string_view name;
    std::string_view unit;
    ParameterKind kind;
    // 1..3 for position and velocity; 1..5 for D0, Y0, B0, Bc, Bs; 0 for
    // ReflectionCoefficient.
    int component;
    // The displacement of the parameter's finite-difference pass, and the
    // unit in which the normal equations count the parameter.
    Real increment;
};

// The state at the fit epoch, the first six parameters of every model.
inline constexpr EstimatedParameter StateParameters[] = {
    {"x", "km", ParameterKind::Position, 1, 0.001L},
    {"y", "km", ParameterKind::Position, 2, 0.001L},
    {"z", "km", ParameterKind::Position, 3, 0.001L},
    {"vx", "km/s", ParameterKind::Velocity, 1, 1e-06L},
    {"vy", "km/s", ParameterKind::Velocity, 2, 1e-06L},
    {"vz", "km/s", ParameterKind::Velocity, 3, 1e-06L},
};

// The state parameters followed by a model's own.
template <std::size_t N>
constexpr std::array<EstimatedParameter, std::size(StateParameters) + N> StateAnd(
    const EstimatedParameter (&own)[N]) {
    std::array<EstimatedParameter, std::size(StateParameters) + N> all{};
    std::size_t i = 0;
    for (const EstimatedParameter& p : StateParameters) all[i++] = p;
    for (const EstimatedParameter& p : own) all[i++] = p;
    return all;
}

// The classic model's parameters in the order of the unknowns (and of the
// partials in a der.tmp record).  Their start values are the state at the
// fit epoch and the model's ReflectionCoefficient.
inline constexpr auto FitParameters = StateAnd({
    {"ReflectionCoefficient", "km/s^2", ParameterKind::ReflectionCoefficient, 0, 1e-10L},
});

// The precise model's parameters: the state, then the empirical
// coefficients, each displaced by 1e-10 km/s^2 (some 0.4 km of the
// position after a day, far above the rounding and within the linear
// range).  Their start values are the state and the model's coefficients
// (0 in both programs).
inline constexpr auto PreciseFitParameters = StateAnd({
    {"D0", "km/s^2", ParameterKind::Empirical, 1, 1e-10L},
    {"Y0", "km/s^2", ParameterKind::Empirical, 2, 1e-10L},
    {"B0", "km/s^2", ParameterKind::Empirical, 3, 1e-10L},
    {"Bc", "km/s^2", ParameterKind::Empirical, 4, 1e-10L},
    {"Bs", "km/s^2", ParameterKind::Empirical, 5, 1e-10L},
});

using ParameterList = std::span<const EstimatedParameter>;

// Number of unknowns of the classic model's fit, and the most of any model.
inline constexpr int UnknownCount = static_cast<int>(std::size(FitParameters));
inline constexpr int MaxUnknownCount = static_cast<int>(std::size(PreciseFitParameters));

// The parameters of a kind of model.
constexpr ParameterList ParametersOf(ModelKind kind) {
    return kind == ModelKind::Precise ? ParameterList(PreciseFitParameters) : ParameterList(FitParameters);
}
constexpr ParameterList ClassicParameters() { return ParameterList(FitParameters); }

// Parameter j = 1..UnknownCount of the classic list.
constexpr const EstimatedParameter& FitParameter(int j) { return FitParameters[j - 1]; }

// Finite-difference increment of unknown j = 1..UnknownCount of the classic list.
constexpr Real DifferenceStep(int j) { return FitParameter(j).increment; }

// The state and coefficients that the parameters describe.
struct ParameterValues {
    Vector3 position;                    // km, CRS
    Vector3 velocity;                    // km/s, CRS
    Real reflectionCoefficient = 0.0L;   // km/s^2 (classic)
    EmpiricalCoefficients empirical;     // km/s^2 (precise)
};

// The empirical coefficient of component 1..5 (D0, Y0, B0, Bc, Bs).
inline Real& EmpiricalComponent(EmpiricalCoefficients& c, int component) {
    switch (component) {
        case 1: return c.d0;
        case 2: return c.y0;
        case 3: return c.b0;
        case 4: return c.bc;
        default: return c.bs;
    }
}
inline Real EmpiricalComponent(const EmpiricalCoefficients& c, int component) {
    switch (component) {
        case 1: return c.d0;
        case 2: return c.y0;
        case 3: return c.b0;
        case 4: return c.bc;
        default: return c.bs;
    }
}

// Adds amount to parameter p of values.
inline void AddToParameter(const EstimatedParameter& p, Real amount, ParameterValues& values) {
    switch (p.kind) {
        case ParameterKind::Position: values.position(p.component) += amount; break;
        case ParameterKind::Velocity: values.velocity(p.component) += amount; break;
        case ParameterKind::ReflectionCoefficient: values.reflectionCoefficient += amount; break;
        case ParameterKind::Empirical: EmpiricalComponent(values.empirical, p.component) += amount; break;
    }
}

// Adds amount to parameter j of the classic list.
inline void AddToParameter(int j, Real amount, ParameterValues& values) {
    AddToParameter(FitParameter(j), amount, values);
}

// The value of parameter p in values, in its unit.
inline Real ParameterValue(const EstimatedParameter& p, const ParameterValues& values) {
    switch (p.kind) {
        case ParameterKind::Position: return values.position(p.component);
        case ParameterKind::Velocity: return values.velocity(p.component);
        case ParameterKind::ReflectionCoefficient: return values.reflectionCoefficient;
        case ParameterKind::Empirical: return EmpiricalComponent(values.empirical, p.component);
    }
    return 0.0L;
}

// The value of parameter j of the classic list.
inline Real ParameterValue(int j, const ParameterValues& values) { return ParameterValue(FitParameter(j), values); }

}  // namespace orbitlib
