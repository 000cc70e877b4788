#include "apps/kovarin/run_prediction.h"

#include "apps/common/main_sequence.h"
#include "apps/common/shared_stages.h"
#include "apps/kovarin/stages.h"

namespace kovarin {

int RunPrediction(const orbitapp::RunRequest& request) {
    PredictionRecords records;
    orbitapp::ProgramDefinition program;
    program.name = "kovarin";
    program.startUp = [&records](orbitapp::RunContext& c) { InitTwoLineConstantsStage(c, records); };
    program.readInitialOrbit = [&records](orbitapp::RunContext& c) { ReadInitialOrbitStage(c, records); };
    program.loadGravityField = orbitapp::LoadGravityFieldStage;
    program.improveOrbit = orbitapp::ImproveOrbitStage;
    program.secondCountName = "CompareFileCount";
    program.secondListEntry = [&records](orbitapp::RunContext& c, std::uint8_t ordinal) {
        ComparisonListEntryStage(c, records, ordinal);
    };
    program.finish = [&records](orbitapp::RunContext& c) { PredictAndCompareStage(c, records); };
    program.summary = orbitapp::RunSummaryStage;
    program.outputFiles = {"kovarin.csv", "kovarin_residuals.csv", "kovarin.json"};
    return orbitapp::RunMainSequence(program, request);
}

}  // namespace kovarin
