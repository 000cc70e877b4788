// The initial orbit of a determination from the observed positions alone,
// without an element set: the state at the epoch of the first observation
// (the fit epoch) from the positions of a few epochs after it.
#pragma once

#include <cstddef>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/elements/element_set.h"
#include "orbitlib/fit/observations.h"
#include "orbitlib/frames/celestial_terrestrial.h"

namespace orbitlib {

// Positions used at most, and the span they may cover as a part of the
// period of a circular orbit at the radius of the first position.
inline constexpr int StartPositionsMost = 9;
inline constexpr Real StartSpanOfPeriod = 1.0L / 6.0L;
// With fewer positions in that span, the span is this many times longer.
inline constexpr Real StartSparseSpans = 2.0L;
// Positions needed at least within the longer span.
inline constexpr int StartPositionsLeast = 3;
// Passes of the velocity from the differences from the intermediate orbit,
// at most, and the change relative to the velocity at which they stop.
inline constexpr int StartPasses = 8;
inline constexpr Real StartSettled = 1e-15L;

// The start of a determination from positions.
struct PositionsStart {
    Mjd epoch = 0.0L;             // UTC, the epoch of the first observation
    PositionVelocity crs;         // km, km/s, CRS at epoch
    ElementSet elements{};        // of that state at epoch (true equator and equinox of date)
    std::vector<std::size_t> used;  // the observations used, by index, in time order
    Real span = 0.0L;             // s, the span allowed
};

// StartFromPositions
// ------------------
// The state at the epoch t0 of the first observation from the observations
// of the first part of the arc:
//   -  the span: StartSpanOfPeriod of 2 pi sqrt(r0^3 / GM), r0 the radius
//      of the first position (a sixth of a revolution of a circular orbit
//      there; less for an eccentric orbit seen away from its apogee);
//   -  the positions: of the epochs from t0 to t0 + span (an epoch that
//      repeats the one before left out), when they are StartPositionsMost
//      or more, the ones nearest to StartPositionsMost epochs spaced evenly
//      over the span; when they are fewer, the span is StartSparseSpans
//      times longer and its first StartPositionsMost epochs are taken;
//   -  each turned into the CRS with the Earth orientation of its epoch
//      (the transpose of CrsToTrsMatrixWithPole, the rotation the fit
//      compares with);
//   -  the position at t0 is the first position, the first velocity the
//      derivative at t0 of the polynomial through all of them (Lagrange, of
//      degree one less than their number);
//   -  then, pass by pass (StartPasses at most, until the velocity changes
//      by less than StartSettled of itself): the velocity of the
//      intermediate orbit of the state so far (StateToElements,
//      ElementsToState, true equator and equinox of t0) plus the derivative
//      at t0 of the polynomial through the differences of the positions
//      from that orbit, which vary far more slowly than the positions.
// For an orbit of a navigation satellite sampled every 30 s to 15 minutes
// the velocity comes within 1e-6 m/s of the orbit's (every 30 minutes
// 1e-5 m/s, every hour some mm/s), plus the noise of the positions as the
// derivative takes it (some 30 / the spacing of the positions in s: 0.04
// m/s per metre of noise at 15 minutes): a start from which the
// improvement of the fit settles in its first iteration.
//
// Given:
//   observations   in time order (CheckObservations), as the model takes
//                  them (ValuesForModel)
// Returned:
//   the state, its elements (StateToElements, then RefineElements: they
//   rebuild the state), the observations used and the span
// Throws std::invalid_argument for fewer than StartPositionsLeast distinct
// epochs within the longer span; OrbitDomainError for observations that
// CheckObservations refuses, a first position at the centre and a state
// outside the domain of the elements.
PositionsStart StartFromPositions(const Observations& observations);

}  // namespace orbitlib
