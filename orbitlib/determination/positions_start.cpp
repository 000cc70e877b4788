#include "orbitlib/determination/positions_start.h"

#include <cmath>
#include <stdexcept>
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
    const Real span = StartSpanOfPeriod * TwoPi * std::sqrt(radius * radius * radius / IntermediateOrbitGM);
    const std::vector<std::size_t> within = EpochsOfSpan(observations, span);
    if (within.size() >= static_cast<std::size_t>(StartPositionsMost)) {
        start.span = span;
        start.used = Spread(observations, within, span);
    } else {
        // Sparse positions: the first StartPositionsMost epochs within the
        // longer span, as a higher degree over a longer span misses the
        // velocity by less than a lower degree over the shorter one.
        start.span = StartSparseSpans * span;
        start.used = EpochsOfSpan(observations, start.span);
        if (start.used.size() > static_cast<std::size_t>(StartPositionsMost)) start.used.resize(StartPositionsMost);
    }
    if (start.used.size() < static_cast<std::size_t>(StartPositionsLeast))
        throw std::invalid_argument("the start from the positions needs " + std::to_string(StartPositionsLeast) +
                                    " epochs within " + std::to_string(std::lround(start.span)) +
                                    " s of the first one (a third of a revolution at its radius) and has " +
                                    std::to_string(start.used.size()) + ": start from an element set instead");

    // The derivative at t0 of the Lagrange polynomial through values at the
    // epochs, tau_j in seconds from t0, is sum_j w_j value_j with
    // w_0 = L_0'(0) = sum over m > 0 of -1 / tau_m, and for j > 0
    // w_j = L_j'(0) = 1 / tau_j times the product over k other than 0 and j
    // of tau_k / (tau_k - tau_j).
    const std::size_t n = start.used.size();
    std::vector<Real> tau(n);
    std::vector<Vector3> positions(n);
    for (std::size_t j = 0; j < n; ++j) {
        const Observation& o = observations[start.used[j]];
        tau[j] = (o.utc - start.epoch) * SecondsPerDay;
        positions[j] = j == 0 ? first : CrsPosition(o);
    }
    std::vector<Real> weights(n, 0.0L);
    for (std::size_t m = 1; m < n; ++m) weights[0] -= 1.0L / tau[m];
    for (std::size_t j = 1; j < n; ++j) {
        weights[j] = 1.0L / tau[j];
        for (std::size_t k = 1; k < n; ++k)
            if (k != j) weights[j] *= tau[k] / (tau[k] - tau[j]);
    }
    const auto derivative = [&weights, n](const std::vector<Vector3>& values) {
        Vector3 sum;
        for (std::size_t j = 0; j < n; ++j) sum = sum + weights[j] * values[j];
        return sum;
    };

    Vector3 velocity = derivative(positions);
    // The polynomial of the positions themselves misses the velocity by the
    // higher derivatives of the orbit.  Those of the differences from the
    // intermediate orbit of the state found so far are smaller by orders of
    // magnitude (they hold the error of that velocity, the Moon, the Sun and
    // what else the intermediate orbit leaves out), so its velocity plus
    // their derivative is a closer velocity; a few passes settle it.
    for (int pass = 0; pass < StartPasses; ++pass) {
        const PositionVelocity ofDate = CrsToTrueOfDate(start.epoch, first, velocity);
        const ElementSet elements = StateToElements(start.epoch, ofDate.position, ofDate.velocity);
        std::vector<Vector3> differences(n);
        Vector3 orbitVelocity;
        for (std::size_t j = 0; j < n; ++j) {
            const PositionVelocity at = ElementsToState(elements, observations[start.used[j]].utc);
            const PositionVelocity crs = TrueOfDateToCrs(start.epoch, at.position, at.velocity);
            differences[j] = positions[j] - crs.position;
            if (j == 0) orbitVelocity = crs.velocity;
        }
        const Vector3 next = orbitVelocity + derivative(differences);
        const Real change = Norm(next - velocity);
        velocity = next;
        if (!(change > StartSettled * Norm(velocity))) break;
    }
    start.crs = PositionVelocity{first, velocity};
    const PositionVelocity ofDate = CrsToTrueOfDate(start.epoch, first, velocity);
    start.elements = RefineElements(StateToElements(start.epoch, ofDate.position, ofDate.velocity), ofDate.position,
                                    ofDate.velocity);
    return start;
}

}  // namespace orbitlib
