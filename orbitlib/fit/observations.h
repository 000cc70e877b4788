// The observations of a fit as values: observed terrestrial positions of
// one object at UTC epochs, each with the Earth orientation of its epoch.
// The readers (io) form them; the fit, the prediction and the comparison
// take them as they are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orbitlib/core/vectors.h"
#include "orbitlib/fit/improve.h"

namespace orbitlib {

// The Earth orientation at one epoch: the pole and UT1 - UTC.
struct PoleAndUt1 {
    Real xp = 0.0L;           // pole x, radians
    Real yp = 0.0L;           // pole y, radians
    Real ut1MinusUtc = 0.0L;  // seconds
    // The rate of UT1 - UTC (s per s, leap seconds apart), for the velocity
    // in the TRS: minus the excess length of day over 86400 s, some 1e-8;
    // 0 holds UT1 - UTC over the rotation's difference.  Given with the
    // epochs of a table (tessoma's grids, propagate with an ERP table);
    // the observations, whose velocities are not formed, leave it 0.
    Real ut1Rate = 0.0L;
    friend bool operator==(const PoleAndUt1&, const PoleAndUt1&) = default;
};

// An epoch at which the orbit is wanted, with its Earth orientation.
struct OrientedEpoch {
    Mjd utc = 0.0L;  // UTC
    PoleAndUt1 orientation;
    friend bool operator==(const OrientedEpoch&, const OrientedEpoch&) = default;
};

// One observed position.
struct Observation {
    Mjd utc = 0.0L;     // UTC
    Vector3 position;   // km, TRS
    PoleAndUt1 orientation;
    OrientedEpoch Epoch() const { return {utc, orientation}; }
    friend bool operator==(const Observation&, const Observation&) = default;
};

using Observations = std::vector<Observation>;

// MjdText
// -------
// An epoch as the messages of the fit show it: the MJD with 10 decimals
// (some 9 us), in exponential form for a value too large for that (a damaged
// input), so that the message shows the number.
std::string MjdText(Mjd utc);

// ObservationRecords
// ------------------
// The records of the fit (Epoch, Observed, PoleX, PoleY, Ut1MinusUtc; the
// rest 0) of observations in time order, with the fit epoch, the epoch of
// the first.  Nothing is checked here (CheckObservations).
ObservationSet ObservationRecords(const Observations& observations);

// CheckObservations
// -----------------
// Throws OrbitDomainError when there is no observation, when a value is
// not finite, or when an epoch is earlier than the one before it (the
// message names the index of the epoch from 0 and both epochs).
void CheckObservations(const Observations& observations);

}  // namespace orbitlib
