// The force models of the tests: the rows of the recipe table with their
// parameter values given as the tests hold them.
#pragma once

#include <memory>

#include "orbitlib/forces/empirical_radiation.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"
#include "orbitlib/forces/model_recipes.h"

namespace orbittest {

// The classic model with its ReflectionCoefficient, km/s^2.
inline orbitlib::ForceModel ClassicModel(const orbitlib::GravityField& field, orbitlib::Real coefficient,
                                         std::unique_ptr<orbitlib::EnvironmentSharing> sharing = nullptr) {
    return orbitlib::ForceModel(orbitlib::RecipeOf(orbitlib::ModelKind::Classic), field,
                                orbitlib::ForceValues{coefficient}, nullptr, std::move(sharing));
}

// The force values of the precise model for its five coefficients.
inline orbitlib::ForceValues EmpiricalValues(const orbitlib::EmpiricalCoefficients& c) {
    return orbitlib::ForceValues{c.d0, c.y0, c.b0, c.bc, c.bs};
}

// The precise model with the Earth-orientation table and its coefficients.
inline orbitlib::ForceModel PreciseModel(const orbitlib::GravityField& field,
                                         std::shared_ptr<const orbitlib::EarthOrientation> orientation,
                                         const orbitlib::EmpiricalCoefficients& coefficients,
                                         std::unique_ptr<orbitlib::EnvironmentSharing> sharing = nullptr) {
    return orbitlib::ForceModel(orbitlib::RecipeOf(orbitlib::ModelKind::Precise), field,
                                EmpiricalValues(coefficients), std::move(orientation), std::move(sharing));
}

}  // namespace orbittest
