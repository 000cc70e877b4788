// The stages that kovarin and tessoma run alike: the gravity-field tables
// and the orbit determination.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "apps/common/main_sequence.h"
#include "orbitlib/determination/orbit_determination.h"
#include "orbitlib/determination/position_uncertainty.h"
#include "orbitlib/forces/force_model.h"

namespace orbitapp {

// MergedEarthOrientation
// ----------------------
// The Earth-orientation table of the precise force model: the data lines of
// every ERP file named (settings names), merged by MergeEarthOrientation.
// Files that are not found give no lines (their warnings were given when
// the SP3 files were read).
std::shared_ptr<const orbitlib::EarthOrientation> MergedEarthOrientation(const std::vector<std::string>& erpNames);

// The model description of the run: the settings' model kind, and for the
// precise model the table of the fitting list's ERP files.
orbitlib::ModelDescription RunModel(const RunContext& context);

// StartFromPositionsStage
// -----------------------
// After the fitting list, when the settings name no file with elements:
// context.initialElements from the positions of the first fitting SP3 file
// that holds the object, near the fit epoch (StartFromPositions of them as
// the run's model takes them), and
// on the console and in the report the epochs used and the state, CRS at
// the fit epoch.  The epochs are checked to go forward first, as the fit
// checks them.  Throws OrbitDomainError when the positions give no start.
void StartFromPositionsStage(RunContext& context);

// FromAnotherObject
// -----------------
// The message of an orbit that left the domain of the models (an unbound
// state) in a fit from an element set, in place of the state it names: the
// reason up to the state's numbers, how far the initial orbit at the first
// fitting epoch lies from the observed position there (an element set of
// another object of the same file starts thousands of kilometres away,
// and the iterations run off from there), and the hint to check the
// element set by name and file (line 3) against the object pattern
// (line 4).
std::string FromAnotherObject(const RunContext& context, const std::string& reason);

// Stage 4: fills context.gravityField with the coefficient tables of the
// 12 x 12 field (LoadGravityField of the force model).
void LoadGravityFieldStage(RunContext& context);

// Stage 5: the orbit determination (DetermineOrbit) of context.fitObservations
// from context.initialElements with the run's model (RunModel) on
// context.speed, its console and report text and der.tmp kept at the edge
// (ScratchFileFit; der.tmp is created in the working directory and deleted
// after the fit).  Before it, the epochs the model sees (ValuesForModel)
// are checked to go forward, naming the line of xyz.tmp of an epoch that
// goes backwards.  It leaves context.determination, the initial elements at
// the fit epoch in context.initialElements, context.fitFailure (with its
// advice) and the fit's part of the summary; a warning per force parameter
// that the rank decision dropped (UndeterminedWarnings) on the console, in
// the report and among the run's warnings.
void ImproveOrbitStage(RunContext& context);

// RunSummaryStage
// ---------------
// After the finish stage: writes <program>_residuals.csv (the residuals of
// the last iteration per observation, with its epoch) and <program>.json
// (SummaryJson of context.summary, the files listed in it), then prints
// SummaryLines as the last lines of the screen (also of a quiet run); the
// summary's warnings are the run's (context.warnings).  Throws IoError for a
// failed file operation.
void RunSummaryStage(RunContext& context);

// The orbit determination of the run, for a stage after the fit.
// Throws std::logic_error naming what needs it when there is none.
const orbitlib::OrbitDetermination& RunDetermination(const RunContext& context, const std::string& what);

// The deviations (formal and predicted) of the run's positions at the UTC
// epochs with their CRS states, the scale they were made with going to the
// summary.  A pass that cannot be carried on costs the deviations only: a
// note "no deviations of the <what>: <reason>" and none returned.
std::vector<orbitlib::PositionSigma> RunDeviations(RunContext& context,
                                                  const orbitlib::OrbitDetermination& determination,
                                                  std::span<const orbitlib::Mjd> epochs,
                                                  std::span<const orbitlib::PositionVelocity> states,
                                                  const std::string& what,
                                                  orbitlib::DeviationPositions* ahead = nullptr);

// The same for points that hold their UTC epoch (`epoch`) and CRS state
// (`crs`): the comparison's and the table's.
template <typename Point>
std::vector<orbitlib::PositionSigma> RunDeviations(RunContext& context,
                                                  const orbitlib::OrbitDetermination& determination,
                                                  const std::vector<Point>& points, const std::string& what,
                                                  orbitlib::DeviationPositions* ahead = nullptr) {
    std::vector<orbitlib::Mjd> epochs;
    std::vector<orbitlib::PositionVelocity> states;
    epochs.reserve(points.size());
    states.reserve(points.size());
    for (const Point& p : points) {
        epochs.push_back(p.epoch);
        states.push_back(p.crs);
    }
    return RunDeviations(context, determination, epochs, states, what, ahead);
}

}  // namespace orbitapp
