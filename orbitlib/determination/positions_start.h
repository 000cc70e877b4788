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
// Positions needed at least within that span.
inline constexpr int StartPositionsLeast = 3;

// The start of a determination from positions.
struct PositionsStart {
    Mjd epoch = 0.0L;             // UTC, the epoch of the first observation
    PositionVelocity crs;         // km, km/s, CRS at epoch
    ElementSet elements{};        // of that state at epoch (true equator and equinox of date)
    std::vector<std::size_t> used;  // the observations used, by index, in time order
    Real span = 0.0L;             // s, the span allowed (StartSpanOfPeriod of the period)
};

// StartFromPositions
// ------------------
// The state at the epoch t0 of the first observation from the observations
// of the first part of the arc:
//   -  the span: StartSpanOfPeriod of 2 pi sqrt(r0^3 / GM), r0 the radius
//      of the first position (a sixth of a revolution of a circular orbit
//      there; less for an eccentric orbit seen away from its apogee);
//   -  the positions: those of the epochs from t0 to t0 + span, all of them
//      when they are StartPositionsMost or fewer, else the ones nearest to
//      StartPositionsMost epochs spaced evenly over the span (an epoch
//      that repeats the one before is left out);
//   -  each turned into the CRS with the Earth orientation of its epoch
//      (the transpose of CrsToTrsMatrixWithPole, the rotation the fit
//      compares with);
//   -  the position at t0 is the first position, the velocity the
//      derivative at t0 of the polynomial through all of them (Lagrange, of
//      degree one less than their number).
// For the orbits of navigation satellites sampled every 5 to 15 minutes
// this comes within 1e-4 m/s of the velocity of the orbit (the eighth
// degree over a sixth of a revolution misses it by some 1e-8 of itself),
// plus the noise of the positions as the derivative takes it (some 30 /
// the spacing of the positions in s: 0.04 m/s per metre of noise at 15
// minutes): a start from which the improvement of the fit settles in its
// first iteration.
//
// Given:
//   observations   in time order (CheckObservations), as the model takes
//                  them (ValuesForModel)
// Returned:
//   the state, its elements (StateToElements, then RefineElements: they
//   rebuild the state), the observations used and the span
// Throws OrbitDomainError for observations that CheckObservations refuses,
// a first position at the centre, fewer than StartPositionsLeast distinct
// epochs within the span, and a state outside the domain of the elements.
PositionsStart StartFromPositions(const Observations& observations);

}  // namespace orbitlib
