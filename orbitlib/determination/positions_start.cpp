#include "orbitlib/determination/positions_start.h"

#include <cmath>
#include <string>

#include "orbitlib/core/constants.h"
#include "orbitlib/core/errors.h"
#include "orbitlib/elements/intermediate_orbit.h"
#include "orbitlib/elements/state_vectors.h"

namespace orbitlib {

namespace {

// The observations of the span, by index: every distinct epoch from the
// first up to span seconds after it.
std::vector<std::size_t> EpochsOfSpan(const Observations& observations, Real span) {
    std::vector<std::size_t> within;
    const Mjd first = observations.front().utc;
    for (std::size_t i = 0; i < observations.size(); ++i) {
        if ((observations[i].utc - first) * SecondsPerDay > span) break;
        if (!within.empty() && observations[i].utc == observations[within.back()].utc) continue;
        within.push_back(i);
    }
    return within;
}

// Of more than StartPositionsMost epochs, those nearest to that many epochs
// spaced evenly over the span (each taken once, in time order).
std::vector<std::size_t> Spread(const Observations& observations, const std::vector<std::size_t>& within, Real span) {
    if (within.size() <= static_cast<std::size_t>(StartPositionsMost)) return within;
    std::vector<std::size_t> chosen;
    const Mjd first = observations.front().utc;
    std::size_t next = 0;  // the first candidate not yet passed
    for (int k = 0; k < StartPositionsMost; ++k) {
        const Real target = span * static_cast<Real>(k) / static_cast<Real>(StartPositionsMost - 1);
        std::size_t best = next;
        for (std::size_t j = next; j < within.size(); ++j) {
            const Real offset = (observations[within[j]].utc - first) * SecondsPerDay;
            const Real bestOffset = (observations[within[best]].utc - first) * SecondsPerDay;
            if (std::fabs(offset - target) < std::fabs(bestOffset - target)) best = j;
            if (offset > target) break;
        }
        if (best >= within.size()) break;
        chosen.push_back(within[best]);
        next = best + 1;
        if (next >= within.size()) break;
    }
    return chosen;
}

Vector3 CrsPosition(const Observation& o) {
    const Matrix3 toTrs = CrsToTrsMatrixWithPole(o.utc, o.orientation.xp, o.orientation.yp, o.orientation.ut1MinusUtc).matrix;
    return MatrixTimesVector(Transpose(toTrs), o.position);
}

}  // namespace

PositionsStart StartFromPositions(const Observations& observations) {
    CheckObservations(observations);
    PositionsStart start;
    start.epoch = observations.front().utc;
    const Vector3 first = CrsPosition(observations.front());
    const Real radius = Norm(first);
    if (!(radius > 0.0L))
        throw OrbitDomainError("the first position of the object is at the centre of the Earth: no orbit starts there");
    start.span = StartSpanOfPeriod * TwoPi * std::sqrt(radius * radius * radius / IntermediateOrbitGM);
    start.used = Spread(observations, EpochsOfSpan(observations, start.span), start.span);
    if (start.used.size() < static_cast<std::size_t>(StartPositionsLeast))
        throw OrbitDomainError("the start from the positions needs " + std::to_string(StartPositionsLeast) +
                               " epochs within " + std::to_string(static_cast<long>(std::lround(start.span))) +
                               " s of the first one (a sixth of a revolution at its radius), the object has " +
                               std::to_string(start.used.size()) + ": give a file with elements");

    // The derivative at t0 of the Lagrange polynomial through the positions,
    // tau_j their epochs in seconds from t0: L_0'(0) = sum over m > 0 of
    // -1 / tau_m, and for j > 0, L_j'(0) = 1 / tau_j times the product over
    // k other than 0 and j of tau_k / (tau_k - tau_j).
    const std::size_t n = start.used.size();
    std::vector<Real> tau(n);
    std::vector<Vector3> positions(n);
    for (std::size_t j = 0; j < n; ++j) {
        const Observation& o = observations[start.used[j]];
        tau[j] = (o.utc - start.epoch) * SecondsPerDay;
        positions[j] = j == 0 ? first : CrsPosition(o);
    }
    Vector3 velocity;
    for (std::size_t j = 0; j < n; ++j) {
        Real weight = 0.0L;
        if (j == 0) {
            for (std::size_t m = 1; m < n; ++m) weight -= 1.0L / tau[m];
        } else {
            weight = 1.0L / tau[j];
            for (std::size_t k = 1; k < n; ++k)
                if (k != j) weight *= tau[k] / (tau[k] - tau[j]);
        }
        velocity = velocity + weight * positions[j];
    }
    start.crs = PositionVelocity{first, velocity};
    const PositionVelocity ofDate = CrsToTrueOfDate(start.epoch, first, velocity);
    start.elements = RefineElements(StateToElements(start.epoch, ofDate.position, ofDate.velocity), ofDate.position,
                                    ofDate.velocity);
    return start;
}

}  // namespace orbitlib
