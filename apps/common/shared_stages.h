// The stages that kovarin and tessoma run alike: the gravity-field tables
// and the orbit improvement.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/common/main_sequence.h"
#include "orbitlib/forces/force_model.h"

namespace orbitapp {

// MergedEarthOrientation
// ----------------------
// The Earth-orientation table of the precise force model: the data lines of
// every ERP file named, in date order; of two lines of one date the one of
// the file named first.  Files that are not found give no lines (their
// warnings were given when the SP3 files were read); with no line at all,
// xp, yp and UT1 - UTC are 0.
std::shared_ptr<const orbitlib::EarthOrientation> MergedEarthOrientation(const std::vector<std::string>& erpNames);

// Stage 4, after the main sequence has set ReflectionCoefficient to 0:
// fills context.gravityField with the coefficient tables of the 12 x 12
// field (LoadGravityField of the force model).
void LoadGravityFieldStage(RunContext& context);

// Stage 5: the orbit improvement (ImproveOrbit of the fit) from
// context.initialElements against the positions in context.positionsFile,
// with the force model of context.model (classic: context.gravityField and
// context.reflectionCoefficient; precise: the field, the table of the
// fitting list's ERP files, MergedEarthOrientation, kept in
// context.modelOrientation, and context.empirical) (the fit's scratch file der.tmp is created
// and deleted in the working directory).  It leaves context.initialElements and
// context.improvedElements at the fit epoch, the improved
// reflectionCoefficient (or empirical), fitEpoch, iterationNumber and the improved CRS
// state, and writes its blocks through context.out.  The model and the
// passes of the fit run on context.speed (its store of time environments
// and its worker pool).
void ImproveOrbitStage(RunContext& context);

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
// (tessoma): the run's kind of model with the improved coefficients
// (context.reflectionCoefficient, or context.empirical with
// context.modelOrientation).  It shares the run's store of time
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
