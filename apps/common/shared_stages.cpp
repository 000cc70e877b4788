#include "apps/common/shared_stages.h"

#include <stdexcept>

#include "orbitlib/io/fit_files.h"
#include "orbitlib/io/fit_report.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/forces/gravity_field.h"

namespace orbitapp {

void LoadGravityFieldStage(RunContext& context) { context.gravityField = orbitlib::LoadGravityField(); }

void ImproveOrbitStage(RunContext& context) {
    if (!context.gravityField)
        throw std::logic_error("the orbit improvement needs the gravity-field tables, which are not loaded");
    orbitlib::ForceModel model = context.speed.Model(*context.gravityField, context.reflectionCoefficient);
    orbitlib::FitFiles files;
    files.observations = context.positionsFile;
    const orbitlib::FitResult result =
        orbitlib::ImproveOrbit(context.initialElements, context.improvedElements, model, context.out, files,
                               &context.speed.Workers());
    context.reflectionCoefficient = model.ReflectionCoefficient();
    context.fitEpoch = result.fitEpoch;
    context.iterationNumber = result.iterationNumber;
    context.improvedPosition = result.position;
    context.improvedVelocity = result.velocity;
    context.fitFailure = orbitlib::FitFailure(result.rmsAfter);
    context.observationRotations = result.rotations;
}

orbitlib::ForceModel ImprovedForceModel(const RunContext& context, const std::string& what) {
    if (!context.gravityField)
        throw std::logic_error(what + " needs the gravity-field tables, which are not loaded");
    return context.speed.Model(*context.gravityField, context.reflectionCoefficient);
}

}  // namespace orbitapp
