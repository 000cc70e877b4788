#include "apps/tessoma/stages.h"

#include <string>

#include "apps/common/shared_stages.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/io/initial_orbit.h"

namespace tessoma {

void ReadInitialOrbitStage(orbitapp::RunContext& context) {
    orbitlib::ReadInitialOrbit(context.values.elementsFileName, context.values.elementsPattern,
                               context.initialElements, context.out);
}

void WriteGridStage(orbitapp::RunContext& context, RestorationRecords& records, std::uint8_t ordinal) {
    // The grid's begin line is the next line of the settings.
    const std::string origin =
        context.settings.Path() + ", line " + std::to_string(context.settings.LineNumber() + 1);
    orbitapp::WriteGridListEntry(context, ordinal);
    records.gridOrder.CheckGrid(context.positionsFile, ordinal, context.improvedElements.epoch, origin);
}

void RestorePositionsStage(orbitapp::RunContext& context) {
    const orbitlib::ForceModel model = orbitapp::ImprovedForceModel(context, "the position table");
    RestorePositions(context.improvedElements, model, context.out, context.positionsFile, &context.speed.Workers());
}

}  // namespace tessoma
