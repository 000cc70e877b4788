// A determination result made from given values, for the tests of what is
// done with a result (the prediction, the table) without running a fit.
#pragma once

#include <memory>

#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/forces/gravity_field.h"

namespace orbittest {

// The result whose improved orbit is `elements` (their epoch is the fit
// epoch) with the model's coefficients of `values`, on a speed machinery
// of `options`.
inline orbitlib::OrbitDetermination DeterminationOf(const orbitlib::ElementSet& elements,
                                                    const orbitlib::ParameterValues& values = {},
                                                    const orbitlib::ModelDescription& model = {},
                                                    const orbitlib::RunOptions& options = {1, true}) {
    auto data = std::make_shared<orbitlib::OrbitDetermination::Data>();
    data->model = model;
    data->initialElements = elements;
    data->improvedElements = elements;
    data->fit.fitEpoch = elements.epoch;
    data->fit.parameters = values;
    data->speed = std::make_shared<orbitlib::SpeedMachinery>(options);
    data->field = std::make_shared<const orbitlib::GravityField>(orbitlib::LoadGravityField());
    return orbitlib::OrbitDetermination(data);
}

}  // namespace orbittest
