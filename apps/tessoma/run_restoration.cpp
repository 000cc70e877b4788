#include "apps/tessoma/run_restoration.h"

#include "apps/common/main_sequence.h"
#include "apps/common/shared_stages.h"
#include "apps/tessoma/stages.h"

namespace tessoma {

int RunRestoration(const orbitapp::RunRequest& request) {
    RestorationRecords records;
    orbitapp::ProgramDefinition program;
    program.name = "tessoma";
    program.readInitialOrbit = ReadInitialOrbitStage;
    program.loadGravityField = orbitapp::LoadGravityFieldStage;
    program.improveOrbit = orbitapp::ImproveOrbitStage;
    program.secondCountName = "IntervalCount";
    program.secondEntryLines = 3;
    program.secondListEntry = [&records](orbitapp::RunContext& c, std::uint8_t ordinal) {
        WriteGridStage(c, records, ordinal);
    };
    program.finish = [&records](orbitapp::RunContext& c) { RestorePositionsStage(c, records); };
    program.summary = orbitapp::RunSummaryStage;
    program.outputFiles = {"tessoma.csv", "tessoma.sp3", "tessoma_residuals.csv", "tessoma.json"};
    return orbitapp::RunMainSequence(program, request);
}

}  // namespace tessoma
