// The verdict on a fit that ran through its iterations: whether its RMS
// figures are those of an orbit that fits the observations, and if not, why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orbitlib/core/types.h"

namespace orbitlib {

// A fit whose RMS after its last iteration is above FitRmsLimit has plainly
// failed: precise orbits fit to centimetres or decimetres, a fit that went
// astray (an element set of another epoch or object, a pattern that takes
// two vehicles, a damaged file) to kilometres or thousands of kilometres.
inline constexpr Real FitRmsLimit = 1000.0L;  // m
// So has one whose RMS grew more than FitRmsGrowth times from the first
// iteration to the last and ends above FitRmsGrowthFloor: the iterations
// ran away from the observations instead of toward them (on good data the
// RMS after each iteration is that of the first or smaller).
inline constexpr Real FitRmsGrowth = 10.0L;
inline constexpr Real FitRmsGrowthFloor = 1.0L;  // m

// A parameter of the model's list that the rank decision of the normal
// equations dropped (its partials the other unknowns explain, or it has
// none): the iterations that dropped it held it at its value.
struct UndeterminedParameter {
    std::string name;
    std::string unit;
    bool state = false;           // one of the six of the state at the fit epoch
    std::vector<int> iterations;  // the numbers of the iterations that dropped it, increasing
    int iterationCount = 0;       // of the fit
    Real value = 0.0L;            // after the fit, in unit
};

// How a fit plainly failed.
enum class FitFailureKind {
    Underdetermined,    // fewer observed coordinates than unknowns: not fitted
    StateUndetermined,  // the rank decision dropped a parameter of the state
    NotFinite,   // the last RMS is no finite number
    AboveLimit,  // the last RMS is above FitRmsLimit
    RanAway,     // the last RMS grew as FitRmsGrowth says
    NotConverged,  // the corrections did not settle in the iterations allowed
};

// Why a fit plainly failed, with the figures that show it.
struct FitFailureReason {
    FitFailureKind kind = FitFailureKind::NotFinite;
    std::size_t iterations = 0;  // the number of the last iteration
    Real lastRms = 0.0L;         // m, after the last iteration
    Real firstRms = 0.0L;        // m, after the first iteration
    long long points = 0;        // Underdetermined: observed coordinates, three per position
    int unknowns = 0;            // Underdetermined: the unknowns of the model
    std::string model;           // Underdetermined: the model's name
    // StateUndetermined: the parameters of the state that were dropped.
    std::vector<UndeterminedParameter> dropped;
    Real lastChange = 0.0L;      // m, NotConverged: the state change of the last iteration
};

// UnderdeterminedFit
// ------------------
// The verdict before a fit: fewer observed coordinates than unknowns (one
// or two positions for the seven unknowns of the classic model, up to
// three for the eleven of the precise one) determine no orbit, so there is
// nothing to fit; the pseudo-inverse would return a minimum-norm
// correction with residuals of 0.
//
// Given:
//   points    observed coordinates (three per position)
//   unknowns  of the model's list
//   model     the model's name, for the text
// Returned:
//   the reason (Underdetermined), or nothing when points >= unknowns
std::optional<FitFailureReason> UnderdeterminedFit(long long points, int unknowns, const std::string& model);

// FitFailure
// ----------
// Why a fit that ran through its iterations has plainly failed, or nothing
// when its figures are plausible (or it ran no iteration).
//
// Given:
//   rmsAfter  m, the RMS after each iteration, the first first
// Returned:
//   the reason, the first of NotFinite, AboveLimit and RanAway that holds;
//   nothing when none holds
std::optional<FitFailureReason> FitFailure(const std::vector<Real>& rmsAfter);

// The same, and before its RMS figures, StateUndetermined when the rank
// decision dropped a parameter of the state in any iteration: the orbit is
// not determined, whatever its residuals.
std::optional<FitFailureReason> FitFailure(const std::vector<Real>& rmsAfter,
                                           const std::vector<UndeterminedParameter>& undetermined);

}  // namespace orbitlib
