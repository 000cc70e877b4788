// The estimated parameters of the fit: each has a name, a unit, the kind of
// quantity it displaces in a pass and the finite-difference increment of
// that pass.  The fit, der.tmp and the report blocks go through this list
// in its order instead of counting unknowns by number.
#pragma once

#include <array>
#include <iterator>
#include <string_view>

#include "orbitlib/core/vectors.h"

namespace orbitlib {

// What a parameter displaces at the start of its pass.
enum class ParameterKind {
    Position,               // a component of the position, km, CRS at the fit epoch
    Velocity,               // a component of the velocity, km/s, CRS at the fit epoch
    ReflectionCoefficient,  // the radiation-pressure acceleration at 1 AU, km/s^2
};

struct EstimatedParameter {
    std::string_view name;
    std::string_view unit;
    ParameterKind kind;
    int component;          // 1..3 for position and velocity, 0 otherwise
    // The displacement of the parameter's finite-difference pass, and the
    // unit in which the normal equations count the parameter.
    Real increment;
};

// The parameters of the fit in the order of the unknowns (and of the
// partials in a der.tmp record).  Their start values are the state at the
// fit epoch and the model's ReflectionCoefficient.
inline constexpr EstimatedParameter FitParameters[] = {
    {"x", "km", ParameterKind::Position, 1, 0.001L},
    {"y", "km", ParameterKind::Position, 2, 0.001L},
    {"z", "km", ParameterKind::Position, 3, 0.001L},
    {"vx", "km/s", ParameterKind::Velocity, 1, 1e-06L},
    {"vy", "km/s", ParameterKind::Velocity, 2, 1e-06L},
    {"vz", "km/s", ParameterKind::Velocity, 3, 1e-06L},
    {"ReflectionCoefficient", "km/s^2", ParameterKind::ReflectionCoefficient, 0, 1e-10L},
};

// Number of unknowns of the fit.
inline constexpr int UnknownCount = static_cast<int>(std::size(FitParameters));

// Parameter j = 1..UnknownCount.
constexpr const EstimatedParameter& FitParameter(int j) { return FitParameters[j - 1]; }

// Finite-difference increment of unknown j = 1..UnknownCount.
constexpr Real DifferenceStep(int j) { return FitParameter(j).increment; }

// The state and coefficient that the parameters describe.
struct ParameterValues {
    Vector3 position;               // km, CRS
    Vector3 velocity;               // km/s, CRS
    Real reflectionCoefficient;     // km/s^2
};

// Adds amount to parameter j of values.
inline void AddToParameter(int j, Real amount, ParameterValues& values) {
    const EstimatedParameter& p = FitParameter(j);
    switch (p.kind) {
        case ParameterKind::Position: values.position(p.component) += amount; break;
        case ParameterKind::Velocity: values.velocity(p.component) += amount; break;
        case ParameterKind::ReflectionCoefficient: values.reflectionCoefficient += amount; break;
    }
}

// The value of parameter j of values, in its unit.
inline Real ParameterValue(int j, const ParameterValues& values) {
    const EstimatedParameter& p = FitParameter(j);
    switch (p.kind) {
        case ParameterKind::Position: return values.position(p.component);
        case ParameterKind::Velocity: return values.velocity(p.component);
        case ParameterKind::ReflectionCoefficient: return values.reflectionCoefficient;
    }
    return 0.0L;
}

}  // namespace orbitlib
