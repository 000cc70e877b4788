// The stages that kovarin and tessoma run alike: the gravity-field tables
// and the orbit improvement.
#pragma once

#include <string>

#include "apps/common/main_sequence.h"
#include "orbitlib/forces/force_model.h"

namespace orbitapp {

// Stage 4, after the main sequence has set ReflectionCoefficient to 0:
// fills context.gravityField with the coefficient tables of the 12 x 12
// field (LoadGravityField of the force model).
void LoadGravityFieldStage(RunContext& context);

// Stage 5: the orbit improvement (ImproveOrbit of the fit) from
// context.initialElements against the positions in context.positionsFile,
// with the force model of context.gravityField and
// context.reflectionCoefficient (the fit's scratch file der.tmp is created
// and deleted in the working directory).  It leaves context.initialElements and
// context.improvedElements at the fit epoch, the improved
// reflectionCoefficient, fitEpoch, iterationNumber and the improved CRS
// state, and writes its blocks through context.out.  The model and the
// passes of the fit run on context.speed (its store of time environments
// and its worker pool).
void ImproveOrbitStage(RunContext& context);

// The name of the force model in the summary.
inline constexpr const char* ModelName = "classic";

// RunSummaryStage
// ---------------
// After the finish stage: writes <program>_residuals.csv (the residuals of
// the last iteration per observation, with its epoch) and <program>.json
// (SummaryJson of context.summary, the files listed in it), then prints
// SummaryLines as the last lines of the console.  Throws IoError for a
// failed file operation.
void RunSummaryStage(RunContext& context);

// ImprovedForceModel
// ------------------
// The force model of the prediction (kovarin) and of the restoration
// (tessoma): context.gravityField with the improved
// context.reflectionCoefficient.  It shares the run's store of time
// environments (context.speed), which the fit's model used, so that the
// instants of the fit arc, which the forward propagation from the fit epoch
// steps through again, are found there instead of being computed anew; the
// store gives the bits an uncached evaluation computes, so the results are
// the same.  Without a store (ORBIT_ENV_CACHE=0) the model has none.
//
// Given:
//   context  gravityField (must be loaded), reflectionCoefficient, speed
//   what     what needs the model, for the failure
// Throws std::logic_error when the gravity-field tables are not loaded.
orbitlib::ForceModel ImprovedForceModel(const RunContext& context, const std::string& what);

}  // namespace orbitapp
