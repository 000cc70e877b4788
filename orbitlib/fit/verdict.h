// The verdict on a fit that ran through its iterations: whether its RMS
// figures are those of an orbit that fits the observations, and if not, why.
#pragma once

#include <cstddef>
#include <optional>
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

// How a fit plainly failed.
enum class FitFailureKind {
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
    Real lastChange = 0.0L;      // m, NotConverged: the state change of the last iteration
};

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

}  // namespace orbitlib
