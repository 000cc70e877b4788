#include "apps/kovarin/stages.h"

#include <stdexcept>

#include "apps/common/shared_stages.h"
#include "apps/kovarin/predict_and_compare.h"
#include "orbitlib/forces/force_model.h"
#include "orbitlib/io/initial_orbit.h"

namespace kovarin {

void InitTwoLineConstantsStage(orbitapp::RunContext&, PredictionRecords& records) {
    records.twoLine.emplace(orbitlib::InitTwoLineConstants());
}

void ReadInitialOrbitStage(orbitapp::RunContext& context, PredictionRecords& records) {
    if (!records.twoLine) throw std::logic_error("the two-line propagator has not been set up");
    orbitlib::TwoLinePropagator& propagator = *records.twoLine;
    const orbitlib::TwoLineConversion conversion = [&propagator](const std::string& line1,
                                                                 const std::string& line2) {
        orbitlib::TwoLineState state = propagator.StateFromTwoLineElements(line1, line2);
        orbitlib::InitialOrbitState result;
        result.epoch = state.epoch;
        result.position = state.position;
        result.velocity = state.velocity;
        result.screenLines = std::move(state.screenLines);
        return result;
    };
    orbitlib::ReadInitialOrbit(context.values.elementsFileName, context.values.elementsPattern,
                               context.initialElements, context.out, conversion);
}

void PredictAndCompareStage(orbitapp::RunContext& context, PredictionRecords&) {
    const orbitlib::ForceModel model = orbitapp::ImprovedForceModel(context, "the prediction");
    PredictAndCompare(context.improvedElements, model, context.out, context.positionsFile, &context.speed.Workers(),
                      context.observationRotations.get());
}

}  // namespace kovarin
